/*
 * Builds the element tree of a page from the tokenizer's output, one pass per batch of bytes.
 * Build stores the stream state in members shared by every level. Activate runs once per open
 * element: ReadToken picks a reader by the parent's type, and each token is either placed in the
 * parent, dropped, given an implied wrapper, or pushed back for an outer level. AddAndDescend
 * appends and recurses, and AfterChild decides whether the parent goes on. The PageProperties
 * fields resumeElement, pendingScript, pendingScriptUrl and formClosed carry state between passes
 * and between levels.
 */
#include "html/TreeBuilder.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "html/HtmlElement.h"
#include "html/PageProperties.h"
#include "html/PageScriptHost.h"
#include "net/UrlRecord.h"

namespace {

// End tags arrive as the tag's type plus kEndTagBit, so any code at or above that bit is an end
// tag; Activate subtracts the bit to get the type back.
bool IsEndTag(int code) {
    return code >= kEndTagBit;
}

// The flag Activate derives from these types passes down to every descendant through childPre, not
// only to direct children.
bool IsPreformattedParent(int type) {
    return type == kTagPre || type == kTagListing || type == kTagPlaintext || type == kTagXmp;
}

// Controls and space, DEL and a few bytes above 0x7F count as white; a length of 0 answers true.
bool AllWhite(const char* text, int length) {
    for (int i = 0; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (!(c <= ' ' || c == 0x7F || c == 0x80 || c == 0x81 || (c >= 0x8D && c <= 0x90))) return false;
    }
    return true;
}

// The search starts at parent itself, so a parent of the wanted type counts as open above.
HtmlElement* OpenAbove(HtmlElement* parent, int type) {
    for (HtmlElement* e = parent; e; e = e->Parent()) {
        if (e->Type() == type) return e;
    }
    return nullptr;
}

// Any of the four list types on the chain counts; Activate uses this to decide whether an LI needs
// an implied UL.
bool ListOpenAbove(HtmlElement* parent) {
    for (HtmlElement* e = parent; e; e = e->Parent()) {
        int t = e->Type();
        if (t == kTagUl || t == kTagOl || t == kTagMenu || t == kTagDir) return true;
    }
    return false;
}

// An A counts as a link only when its record has an href, so an A without one does not force a new
// A to close it.
bool HasLink(HtmlElement* anchor) {
    auto* record = anchor->RecordAs<AnchorRecord>();
    return record && record->href;
}

// The walk stops at the first slot whose code is 0; a code not present answers null.
const AttributeSlot* FindSlot(const AttributeSlot* slots, int code) {
    for (const AttributeSlot* s = slots; s->code; ++s) {
        if (s->code == code) return s;
    }
    return nullptr;
}

bool IsCell(int type) {
    return type == kTagTd || type == kTagTh;
}

}  // namespace

// Every nested activation reads and advances the same caller's position through position_. Any
// result other than suspended, including close and too deep, is reported as ended.
int TreeBuilder::Build(HtmlElement* root, PageProperties* page, const char*& position, const char* end,
                       bool more, bool tokenizerMore) {
    page_ = page;
    position_ = &position;
    end_ = end;
    more_ = more;
    // With no more data coming the tokenizer must never wait on a cut construct.
    tokenizerMore_ = more && tokenizerMore;
    HtmlElement* resume = page->resumeElement;
    // The resume point is taken and cleared so that only a new suspension in this pass sets it
    // again.
    page->resumeElement = nullptr;
    int result = Activate(root, 0, 0, false, resume);
    return result == kBuildSuspended ? kBuildSuspended : kBuildEnded;
}

// Reads the raw text of an element up to the wanted end tag. When the end tag is not found, a
// short piece (at most kRawRescanLimit) is rewound together with the comment state and length is
// set to 0, so the caller appends nothing; a longer piece stays consumed and the caller appends
// it.
int TreeBuilder::ScanRaw(int wanted, int& length) {
    const char* before = *position_;
    bool commentBefore = tokenizer_.InComment();
    int code = tokenizer_.ScanRawContent(wanted, *position_, tokenStart_, length, end_, tokenizerMore_);
    if (code == wanted) return code;
    if (length <= kRawRescanLimit && tokenizerMore_) {
        // Rescanned from the start next time.
        *position_ = before;
        tokenizer_.SetInComment(commentBefore);
        length = 0;
    }
    return kTokenNeedMore;
}

// The record is made on first use and persists across passes, so text is gathered piece by piece
// in record->text. An absent or already compiled record answers the SCRIPT end tag at once, which
// ends the activation.
int TreeBuilder::ReadScript(HtmlElement* script) {
    if (!script->Record())
        script->SetRecord(std::make_unique<ScriptRecord>(nullptr, RecordContext{page_, script}));
    auto* record = script->RecordAs<ScriptRecord>();
    if (!record) return kTagScript + kEndTagBit;
    if (record->compiled) return kTagScript + kEndTagBit;
    const char* language = record->language.Get();
    // No language counts as runnable; only the first ten characters (or fewer for a shorter value)
    // are compared, so a value such as JavaScript1.1 is accepted.
    bool runnable = !language ||
                    EqualNoCase(language, "javascript", std::min<int>(10, std::strlen(language))) ||
                    EqualNoCase(language, "livescript", std::min<int>(10, std::strlen(language)));
    // The external file is read before any inline text; answering kTokenNeedMore while it loads
    // makes Activate suspend, since pendingScriptUrl is then set.
    if (runnable && page_->scriptingOn && page_->scriptHost && !record->sourceRead && record->src &&
        !record->src->IsEmpty() && !ReadScriptSource(*record))
        return kTokenNeedMore;
    int length = 0;
    int code = ScanRaw(kTagScript + kEndTagBit, length);
    // Appended on every pass, even without the end tag; after a rewind ScanRaw gives length 0.
    record->text.Append(tokenStart_, length);
    if (code != kTokenNeedMore) {
        // Scripts run one at a time in document order: one written by a
        // running script waits for that script to end (RunPendingScripts).
        if (runnable && page_->scriptingOn && page_->scriptHost &&
            record->Compile(*page_->scriptHost) == kScriptDone && page_->scriptingFlag) {
            // The first such script becomes the one AfterChild stops at; later ones only raise a
            // count.
            if (!page_->pendingScript)
                page_->pendingScript = script;
            else
                ++page_->writtenScriptsWaiting;
        }
    }
    return code;
}

// Has three outcomes: a loaded file is read in kFeedBuffer pieces into the text; a load that
// cannot happen (no load function, failure, or a started load in any status but loading or never)
// is given up; an unstarted load is requested and checked again. Both of the first two mark the
// source read and clear pendingScriptUrl so the parse can go on.
bool TreeBuilder::ReadScriptSource(ScriptRecord& record) {
    UrlRecord& source = *record.src->Record();
    int status = source.GetLoadStatus(true);
    if (status == kLoadLoaded) {
        // Scripts run in document order: the parse waited for this file.
        std::string path = source.GetLocalFilePath(true);
        // An empty path or a file that fails to open adds no text, yet the source still counts as
        // read.
        if (std::FILE* file = path.empty() ? nullptr : std::fopen(path.c_str(), "rb")) {
            std::unique_ptr<char[]> piece(new char[kFeedBuffer]);
            size_t got;
            while ((got = std::fread(piece.get(), 1, kFeedBuffer, file)) > 0)
                record.text.Append(piece.get(), static_cast<int>(got));
            std::fclose(file);
        }
        record.sourceRead = true;
        page_->pendingScriptUrl.reset();
        return true;
    }
    // A nonzero loadNotStarted means no request has been made for this record yet.
    bool started = !record.loadNotStarted;
    if (!page_->loadRequest || status == kLoadFailed ||
        (started && status != kLoadLoading && status != kLoadNever)) {
        // A file that cannot come does not hold the page up.
        record.sourceRead = true;
        page_->pendingScriptUrl.reset();
        return true;
    }
    if (!started) {
        // Cleared before the recursive call, so that call cannot take this branch again and
        // recursion goes one level deep at most.
        record.loadNotStarted = 0;
        page_->pendingScriptUrl = std::make_unique<UrlHandle>(*record.src);
        page_->loadRequest(*record.src);
        return ReadScriptSource(record);  // a cached file may be there at once
    }
    return false;
}

// Works like ReadScript: the collector gathers text across passes and is parsed once, when the end
// tag is found and CSS is on. A parsed collector answers the end tag at once.
int TreeBuilder::ReadStyle(HtmlElement* style) {
    if (!style->Record()) style->SetRecord(std::make_unique<StyleTextCollector>(nullptr, style));
    auto* collector = style->RecordAs<StyleTextCollector>();
    if (!collector || collector->IsParsed()) return kTagStyle + kEndTagBit;
    int length = 0;
    int code = ScanRaw(kTagStyle + kEndTagBit, length);
    collector->Append(tokenStart_, length);
    if (code != kTokenNeedMore && page_->cssMode) collector->Parse(page_, page_->GetBaseUrl(), false);
    return code;
}

// Each piece scanned in a pass becomes its own text child, so a TEXTAREA split across passes holds
// several text nodes.
int TreeBuilder::ReadTextArea(HtmlElement* textarea) {
    int length = 0;
    int code = ScanRaw(kTagTextarea + kEndTagBit, length);
    if (length > 0) {
        HtmlElement::MakeText(tokenStart_, length, true, false, textarea)->AppendToParent(*textarea);
    }
    return code;
}

// The parent's type chooses the reader: raw content for SCRIPT, STYLE and TEXTAREA, plain text to
// the end for PLAINTEXT, otherwise a markup token whose attributes go into slots_.
int TreeBuilder::ReadToken(HtmlElement* parent) {
    switch (parent->Type()) {
        case kTagPlaintext:
            return tokenizer_.NextPlainText(*position_, tokenStart_, tokenLength_, end_, tokenizerMore_);
        case kTagScript:
            return ReadScript(parent);
        case kTagStyle:
            return ReadStyle(parent);
        case kTagTextarea:
            return ReadTextArea(parent);
        case kTagNoscript:
            // With scripting on, NOSCRIPT's content is scanned and thrown away; with it off,
            // normal tokens follow and Activate drops the NOSCRIPT tag, so the content lands in
            // the enclosing parent.
            if (page_->scriptingOn) {
                int length;
                return ScanRaw(kTagNoscript + kEndTagBit, length);
            }
            break;
        default:
            break;
    }
    return tokenizer_.NextToken(*position_, tokenStart_, tokenLength_, slots_, kAttributeSlots, end_,
                                tokenizerMore_);
}

// Returns ended for its own end tag or one of an outer element, close when a token must be placed
// by an outer level, suspended when data runs out or a script must run, too deep past the limits.
// On resume it first rebuilds the suspended recursion by descending into the last child that
// contains the resume element.
int TreeBuilder::Activate(HtmlElement* parent, int tableDepth, int level, bool pre, HtmlElement* resume) {
    // Counts the TABLE elements on the path, this one included.
    if (parent->Type() == kTagTable) ++tableDepth;
    const bool childPre = pre || IsPreformattedParent(parent->Type());
    // A resume equal to parent means this is the innermost open element, so reading simply goes
    // on.
    if (resume && resume != parent) {
        HtmlElement* last = parent->LastChild();
        if (last && last->Contains(resume)) {
            int result = Activate(last, tableDepth, level + 1, childPre, resume);
            if (result == kBuildSuspended) return result;
            result = AfterChild(parent, last, result);
            if (result >= 0) return result;
        }
    }

    // The first-token check runs once per element over all passes, since the flag is kept in the
    // element.
    bool first = !parent->HasSeenToken();
    bool noImplied = false;
    for (;;) {
        int code = ReadToken(parent);
        if (first && code != kTokenNeedMore) {
            first = false;
            parent->SetSeenToken();
            // At level 30 only an A receiving anything but another A may go on; at level 30 a B
            // with text is too deep. The token is pushed back so the shallower parent reads it as
            // its own next token.
            bool tooDeep = tableDepth >= kMaxTableDepth || level > kMaxNestingLevel ||
                           (level == kMaxNestingLevel && !(parent->Type() == kTagA && code != kTagA));
            if (tooDeep) {
                tokenizer_.PushBack(code, tokenStart_, tokenLength_);
                return kBuildTooDeep;
            }
        }
        // Set when an implied element took nothing: this token has already had one implied
        // wrapper.
        bool retry = noImplied;
        noImplied = false;

        if (code == kTokenNeedMore) {
            // Suspends while more data will come or a script or its file is awaited; an element
            // that takes no content ends instead of being resumed.
            bool waiting = page_->pendingScript || page_->pendingScriptUrl;
            if (!more_ && !waiting) return kBuildEnded;
            if (parent->IsEmptyElement()) return kBuildEnded;
            page_->resumeElement = parent;
            return kBuildSuspended;
        }
        if (code == kTagNoscript && !page_->scriptingOn) continue;

        if (IsEndTag(code)) {
            int type = code - kEndTagBit;
            HtmlElement* owner = nullptr;
            for (HtmlElement* e = parent; e; e = e->Parent()) {
                if (e->Type() == type) {
                    owner = e;
                    break;
                }
                if (e->Type() == kTagTable) break;
            }
            if (!owner) continue;  // a stray end tag
            parent->CloseApplet();
            if (owner == parent) {
                // Remembered so that later form fields get an implied FORM in AddAndDescend.
                if (type == kTagForm) page_->formClosed = true;
                return kBuildEnded;
            }
            tokenizer_.PushBack(code, tokenStart_, tokenLength_);
            return kBuildEnded;
        }

        // BODY is appended but not descended into: the following tokens stay with the current
        // parent. It is not registered.
        if (code == kTagBody) {
            auto* body = new HtmlElement(page_, kTagBody, slots_, false);
            body->AppendToParent(*parent);
            page_->SetBody(body);
            continue;
        }
        // No element is made; the size is clamped, so SIZE=9 gives 7 and SIZE=0 gives 1.
        if (code == kTagBasefont) {
            if (const AttributeSlot* size = FindSlot(slots_, kAttrSize)) {
                if (size->value) {
                    int n = SlotNumber(size->value, size->valueLength);
                    page_->baseFontSize = n < 1 ? 1 : (n > 7 ? 7 : n);
                }
            }
            continue;
        }
        if (code == kUnknownTag || code == kTagHtml) continue;

        const int parentType = parent->Type();
        const bool isText = code == kTokenText;
        bool consumedNothing = false;
        int result = -1;

        // ContentModel decides whether the token, text included, may be a child of this parent.
        if (ContentModel(parentType, code)) {
            if ((code == kTagB || code == kTagI) && OpenAbove(parent, code)) continue;
            // Every level ends in turn, the open A's own level included, so the new A becomes a
            // sibling of the linked A rather than its child.
            if (code == kTagA) {
                HtmlElement* open = OpenAbove(parent, kTagA);
                if (open && HasLink(open)) {
                    tokenizer_.PushBack(code, tokenStart_, tokenLength_);
                    return kBuildEnded;
                }
            }
            if (isText) {
                AddText(parent, pre);
                continue;
            }
            // A result of 0 or more means the child's level made this level return too.
            result = AddAndDescend(parent, code, false, tableDepth, level, childPre, consumedNothing);
            if (result >= 0) return result;
            continue;
        }

        // Not allowed in the parent.
        parent->CloseApplet();
        // Levels close until the A is left, as for a nested A above.
        if ((code == kTagA || code == kTagTable) && OpenAbove(parent, kTagA)) {
            tokenizer_.PushBack(code, tokenStart_, tokenLength_);
            return kBuildEnded;
        }
        // White text that does not fit is dropped; in an element taking no content it is given
        // back and the element closes.
        if (isText && AllWhite(tokenStart_, tokenLength_)) {
            if (parent->IsEmptyElement()) {
                tokenizer_.PushBack(code, tokenStart_, tokenLength_);
                return kBuildClose;
            }
            continue;
        }
        // A hidden INPUT directly in a TR goes into a cell instead of closing the row.
        if (code == kTagInput && parentType == kTagTr) {
            const AttributeSlot* type = FindSlot(slots_, kAttrType);
            if (type && type->value && LookupKeyword(type->value, type->valueLength) == kKeyHidden) {
                PutHiddenInput(parent);
                continue;
            }
        }
        // These tags are dropped and their content stays in the OPTION or SELECT.
        if ((code == kTagB || code == kTagI || code == kTagStrong || code == kTagEm) &&
            parentType == kTagOption)
            continue;
        if (code == kTagFont && parentType == kTagSelect) continue;

        // In a TABLE any unfitting token gets an implied TR; in a TR an implied TD, except CAPTION
        // and TR, which close the row for the table to take.
        int implied = 0;
        if (code == kTagLi && !ListOpenAbove(parent) && ContentModel(parentType, kTagUl)) {
            implied = kTagUl;
        } else if ((code == kTagDt || code == kTagDd) && !OpenAbove(parent, kTagDl) &&
                   ContentModel(parentType, kTagDl)) {
            implied = kTagDl;
        } else if (parentType == kTagTable) {
            implied = kTagTr;
        } else if (parentType == kTagTr) {
            if (code == kTagCaption || code == kTagTr) {
                tokenizer_.PushBack(code, tokenStart_, tokenLength_);
                return kBuildClose;
            }
            implied = kTagTd;
        } else if (isText && parentType == kTagSelect) {
            implied = kTagOption;
        } else if (parentType == kTagFrameset) {
            implied = kTagNoframes;
        } else if (parentType == kRootElement) {
            // The root keeps everything else but drops stray table parts.
            if (code == kTagTr || code == kTagTd || code == kTagTh) continue;
            if (isText) {
                AddText(parent, pre);
                continue;
            }
            result = AddAndDescend(parent, code, false, tableDepth, level, childPre, consumedNothing);
            if (result >= 0) return result;
            continue;
        }
        if (!implied || retry) {
            // A token that an implied element just gave back is not given a
            // second implied element: that would repeat for ever.
            tokenizer_.PushBack(code, tokenStart_, tokenLength_);
            return kBuildClose;
        }
        // Pushed back first so that the implied element's activation reads this token as its
        // first.
        tokenizer_.PushBack(code, tokenStart_, tokenLength_);
        result = AddAndDescend(parent, implied, true, tableDepth, level, childPre, consumedNothing);
        if (result >= 0) return result;
        // An implied element left empty did not take the token either, so the next round closes
        // this level instead of wrapping the token again.
        noImplied = consumedNothing;
    }
}

int TreeBuilder::AddAndDescend(HtmlElement* parent, int code, bool implied, int tableDepth, int level,
                               bool pre, bool& consumedNothing) {
    // The implied FORM is appended to the parent just before the field, not around it.
    if (page_->formClosed &&
        (code == kTagInput || code == kTagSelect || code == kTagTextarea || code == kTagOption))
        MakeImpliedForm(parent, page_);
    // Implied elements take no attributes; explicit ones take the token's slots.
    auto* element = new HtmlElement(page_, code, implied ? nullptr : slots_, implied);
    element->AppendToParent(*parent);
    // Registered before descending, so the page and script host know the element while its content
    // is read.
    Register(element);
    // PLAINTEXT's children, elements taking no content and META are not descended into; -1 keeps
    // the parent reading.
    if (parent->Type() == kTagPlaintext || element->IsEmptyElement() || element->Type() == kTagMeta)
        return -1;
    int result = Activate(element, tableDepth, level + 1, pre, nullptr);
    if (result == kBuildSuspended) return result;
    consumedNothing = element->FirstChild() == nullptr;
    return AfterChild(parent, element, result);
}

// What the parent does after a child's activation returned: -1 to go on
// reading, otherwise its own result.
int TreeBuilder::AfterChild(HtmlElement* parent, HtmlElement* child, int result) {
    bool implied = child->IsImplied();
    int type = child->Type();
    // Implied rows and cells with no content are removed; an explicit empty cell stays.
    if (implied && (IsCell(type) || type == kTagTr) && !child->ContainsContent()) RemoveEmptyCell(child);
    if (type == kTagSelect) SelectDefaultSelection(child);
    if (child == page_->pendingScript) {
        // The parse stops after a SCRIPT whose script must run first; it goes
        // on in the SCRIPT's parent.
        page_->resumeElement = parent;
        return kBuildSuspended;
    }
    // A too-deep implied child makes this level return too, so the pushed-back token goes up past
    // the level that implied it.
    if (result == kBuildTooDeep && implied) return kBuildTooDeep;
    // A stop set on the page suspends the parse after any child.
    if (page_->stopFlag) return kBuildSuspended;
    return -1;
}

// White text is dropped after a non-inline child outside preformatted content; otherwise it is
// kept only under an inline parent, after an inline child, when preformatted or in PLAINTEXT. At
// the start of PRE or LISTING, or after a non-inline child there, one line break is stripped, so
// "\r\nfoo" becomes "foo".
void TreeBuilder::AddText(HtmlElement* parent, bool pre) {
    const int type = parent->Type();
    const char* text = tokenStart_;
    int length = tokenLength_;
    HtmlElement* last = parent->LastChild();
    // pre holds only the ancestors' flag, so the parent's own type is checked as well.
    const bool preFlagOrBlock = pre || type == kTagPre || type == kTagListing;
    if (AllWhite(text, length)) {
        bool keep;
        if (last && !last->IsInline() && !preFlagOrBlock) {
            keep = false;
        } else {
            keep =
                parent->IsInline() || (last && last->IsInline()) || preFlagOrBlock || type == kTagPlaintext;
        }
        if (!keep) return;
    }
    if (preFlagOrBlock && (!last || !last->IsInline())) {
        if (length > 0 && text[0] == '\r') {
            ++text;
            --length;
            if (length > 0 && text[0] == '\n') {
                ++text;
                --length;
            }
        } else if (length > 0 && text[0] == '\n') {
            ++text;
            --length;
        }
        // A token that was only the stripped break adds nothing.
        if (length == 0) return;
    }
    // The cap applies to each token separately.
    if (type == kTagTitle && length > kMaxTitleText) length = kMaxTitleText;
    // Text in OPTION is never preformatted, even under PRE.
    bool preformatted = type != kTagOption && (pre || type == kTagPre || type == kTagTextarea ||
                                               type == kTagListing || type == kTagXmp);
    HtmlElement::AppendTextRuns(*parent, text, length, preformatted, type == kTagPlaintext);
}

void TreeBuilder::PutHiddenInput(HtmlElement* row) {
    // The last cell below the nearest ancestor that has one, looking no
    // further than the row's own table: a cell of another table is no place
    // for this row's input.
    HtmlElement* cell = nullptr;
    for (HtmlElement* ancestor = row; ancestor && !cell; ancestor = ancestor->Parent()) {
        // Backwards from the end: the first cell met is the last one.
        for (TreeNode* e = ancestor->LastDescendant(); e && e != ancestor; e = e->PrevInOrder(true)) {
            if (IsCell(static_cast<HtmlElement*>(e)->Type())) {
                cell = static_cast<HtmlElement*>(e);
                break;
            }
        }
        // The TABLE's own descendants are still searched; only its ancestors are not.
        if (ancestor->Type() == kTagTable) break;
    }
    if (!cell) {
        // No cell to hold it yet: the input gets a cell of its own rather
        // than going nowhere.
        cell = new HtmlElement(page_, kTagTd, nullptr, true);
        cell->AppendToParent(*row);
    }
    // After a closed FORM the cell first gets an implied FORM, as fields do in AddAndDescend.
    if (page_->formClosed) MakeImpliedForm(cell, page_);
    auto* input = new HtmlElement(page_, kTagInput, slots_, false);
    input->AppendToParent(*cell);
    Register(input);
}

// A MAP found in the cell is moved under the nearest table with content (else the nearest table),
// a FORM under the outermost table; then the cell is detached, forgotten by the page and deleted.
void TreeBuilder::RemoveEmptyCell(HtmlElement* cell) {
    bool moves = false;
    // The walk stays inside the cell and stops at the first MAP or FORM.
    for (HtmlElement* e = cell->FirstChild(); e && cell->Contains(e) && !moves; e = e->NextInOrder())
        moves = e->Type() == kTagMap || e->Type() == kTagForm;
    if (!moves) {
        // Nothing to keep: the tables around need not be searched (which
        // would cost a walk of each table for every empty cell).
        cell->Detach();
        page_->ForgetElementsIn(cell);
        delete cell;
        return;
    }
    HtmlElement* nearestTable = nullptr;
    HtmlElement* tableWithContent = nullptr;
    HtmlElement* outermostTable = nullptr;
    for (HtmlElement* e = cell->Parent(); e; e = e->Parent()) {
        if (e->Type() != kTagTable) continue;
        if (!nearestTable) nearestTable = e;
        if (!tableWithContent && e->ContainsContent()) tableWithContent = e;
        outermostTable = e;
    }
    HtmlElement* mapTarget = tableWithContent ? tableWithContent : nearestTable;
    for (HtmlElement* e = cell->FirstChild(); e && cell->Contains(e);) {
        // Taken before e is moved, so the walk goes on from e's old place in the cell.
        HtmlElement* next = e->NextInOrder(true);
        HtmlElement* target =
            e->Type() == kTagMap ? mapTarget : (e->Type() == kTagForm ? outermostTable : nullptr);
        if (target) {
            // Placed before the target's child that holds the cell: that child
            // is still open, and the open elements must stay the last children
            // along their path for a later pass to find them.
            HtmlElement* openChild = cell;
            while (openChild->Parent() != target) openChild = openChild->Parent();
            e->Detach();
            e->InsertBeforeSibling(*openChild);
            e = next;
        } else {
            // Other elements are entered, so a MAP or FORM nested deeper is found too.
            e = e->NextInOrder();
        }
    }
    cell->Detach();
    page_->ForgetElementsIn(cell);
    delete cell;
}

// Stores the 1-based positions of selected children, comma-separated: in a multiple SELECT with
// children 2 and 4 selected the value is "2,4". A single SELECT keeps the first selected and, with
// none selected and at least one child, gets "1". Every child counts toward the position, option
// or not.
void TreeBuilder::SelectDefaultSelection(HtmlElement* select) {
    FormFieldRecord* record = select->GetFormField();
    if (!record) return;
    // SIZE of 2 or more makes the list multiple, as MULTIPLE does.
    bool multiple = record->multiple || record->size >= 2;
    std::string text;
    int number = 0;
    bool any = false;
    for (HtmlElement* child = select->FirstChild(); child && text.size() <= kMaxSelectionText;
         child = child->NextSibling()) {
        ++number;
        FormFieldRecord* option = child->GetFormField();
        if (!option || !option->selected) continue;
        text += std::to_string(number) + ",";
        any = true;
        if (!multiple) break;
    }
    // Drops the trailing comma.
    if (!text.empty()) text.pop_back();
    if (!multiple && !any && number > 0) text = "1";
    record->SetValue(text.c_str());
}

void TreeBuilder::Register(HtmlElement* element) {
    // The script host learns of the element only when the page has a document script object.
    if (page_->scriptHost && page_->HasDocumentScriptObject()) page_->scriptHost->RegisterElement(*element, *page_);
    switch (element->Type()) {
        case kTagImg:
        case kTagEmbed:
        case kTagApplet:
            page_->RegisterElementUrls(element);
            break;
        case kTagInput:
            if (element->GetFormField() && element->GetFormField()->src) page_->RegisterElementUrls(element);
            break;
        case kTagScript: {
            auto* script = element->RecordAs<ScriptRecord>();
            if (script && script->src && !script->src->IsEmpty()) page_->RegisterElementUrls(element);
            break;
        }
        case kTagBgsound:
            page_->SetBackgroundSound(element);
            break;
        case kTagIsindex: {
            page_->searchable = true;
            // The element holds its own little form: the prompt and a field.
            auto* index = element->RecordAs<IsIndexRecord>();
            // Marks the page searchable and builds the form as children of the ISINDEX element
            // itself.
            MakeIsIndexForm(element, page_, index && index->prompt.IsSet() ? index->prompt.Get() : nullptr);
            break;
        }
        case kTagBase:
            if (auto* anchor = element->RecordAs<AnchorRecord>()) {
                if (anchor->href && !anchor->href->IsEmpty())
                    page_->SetBaseUrl(UrlHandle(anchor->href->Record(), nullptr));
                // The target name is set even when the BASE has no href.
                page_->SetTargetName(anchor->target.Get());
            }
            break;
        case kTagLink:
            if (auto* link = element->RecordAs<LinkRecord>()) {
                if (link->rel.Get() && EqualNoCase(link->rel.Get(), "stylesheet", 11) && link->href) {
                    link->collector = std::make_unique<StyleTextCollector>(nullptr, element);
                    page_->AddStyleSheetLink(element);
                }
            }
            break;
        default:
            break;
    }
}

HtmlElement* MakeImpliedForm(HtmlElement* parent, PageProperties* page) {
    auto* form = new HtmlElement(page, kTagForm, nullptr, true);
    form->AppendToParent(*parent);
    return form;
}

namespace {

// Created on first use and kept for the whole run.
std::string& IsIndexPrompt() {
    static std::string text = "This is a searchable index";
    return text;
}

}  // namespace

void SetIsIndexPrompt(const char* text) {
    // As long as the program's string table has room for.
    IsIndexPrompt() = std::string(text ? text : "").substr(0, 63);
}

void MakeIsIndexForm(HtmlElement* parent, PageProperties* page, const char* prompt) {
    // The element's own prompt wins over the shared one.
    const char* text = prompt ? prompt : IsIndexPrompt().c_str();
    (new HtmlElement(page, kTagHr, nullptr, false))->AppendToParent(*parent);
    HtmlElement::MakeText(text, static_cast<int>(std::strlen(text)), false, false, parent)
        ->AppendToParent(*parent);
    (new HtmlElement(page, kTagBr, nullptr, false))->AppendToParent(*parent);
    static const char kType[] = "text";
    static const char kSize[] = "20";
    // The INPUT gets TYPE text and SIZE 20; each length matches its string.
    AttributeSlot slots[3];
    slots[0].code = kAttrType;
    slots[0].value = kType;
    slots[0].valueLength = 4;
    slots[1].code = kAttrSize;
    slots[1].value = kSize;
    slots[1].valueLength = 2;
    (new HtmlElement(page, kTagInput, slots, false))->AppendToParent(*parent);
    (new HtmlElement(page, kTagHr, nullptr, false))->AppendToParent(*parent);
}
