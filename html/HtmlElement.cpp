/*
 * Represents each node of a page's tree: elements take their type and their attributes, as a
 * per-type record from MakeElementRecord, when they are made, and text nodes keep a normalized
 * copy of their text. Element objects and their text buffers come from one set of slabs that is
 * never destroyed. META elements act on the page at once, setting its refresh or storing a cookie,
 * and CAPTION keeps only its bottom alignment. The getters read the type's record, and table and
 * list values are inherited by climbing parents. Searches walk document order with NextInOrder and
 * stay inside the element with Contains, and scripts read values through GetScriptProperty.
 */
#include "html/HtmlElement.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/RecordSlabs.h"
#include "html/PageProperties.h"
#include "html/PageUrls.h"
#include "html/UrlParts.h"
#include "net/Authorization.h"
#include "net/CookieStore.h"
#include "net/HttpReplyHeaders.h"
#include "net/UrlRecord.h"
#include "net/UrlSettings.h"

namespace {

bool IsCollapsibleSpace(unsigned char c) {
    // Control bytes, space, DEL and a few high bytes: normal text collapses them to one space, and
    // ContainsContent does not count them as content.
    return c <= ' ' || c == 0x7F || c == 0x80 || c == 0x81 || (c >= 0x8D && c <= 0x90);
}

// A cookie the page sets for itself goes to the store as if its server had
// sent it with the page: the page's host and path decide where it belongs.
void StorePageCookie(const PageProperties& page, std::string_view cookie) {
    CookieStore* store = GetCookieStore();
    const UrlHandle* url = page.GetDocumentUrl();
    const char* name = url && !url->IsEmpty() ? url->GetName() : nullptr;
    RequestOrigin origin;
    // Nothing is stored without a store, a document URL, or an origin that can be read from it; an
    // empty path counts as "/".
    if (store == nullptr || name == nullptr || !OriginOfUrl(name, origin)) return;
    store->SetFromHeader(cookie, origin.host, origin.path.empty() ? "/" : origin.path);
}

}  // namespace

HtmlElement::HtmlElement(PageProperties* page, int type, const AttributeSlot* slots, bool implied)
    : type_(type), implied_(implied) {
    bool hasAttributes = slots && slots[0].code != 0;
    // IMAGE with attributes is kept as IMG.
    if (type == kTagImage && hasAttributes) type_ = kTagImg;
    // META gets no record: its attributes act on the page and are not kept.
    if (type == kTagMeta) {
        if (hasAttributes) ProcessMeta(page, slots);
        return;
    }
    if (type == kTagCaption) {
        // Only an ALIGN compared without case to "BOTTOM" is kept; every other value leaves the
        // caption's alignment unset.
        for (const AttributeSlot* s = slots; hasAttributes && s->code; ++s) {
            if (s->code == kAttrAlign && s->value && s->valueLength > 0 && s->valueLength <= 6 &&
                EqualNoCase(s->value, "BOTTOM", s->valueLength))
                captionAlign_ = 1;
        }
        return;
    }
    // Every other type gets its record made from its attributes.
    RecordContext context{page, this, implied};
    record_ = MakeElementRecord(type_, slots, context);
}

namespace {
RecordSlabs& ElementSlabs() {
    // Never destroyed: a page that a static owner frees at exit still
    // gives its elements back to it.
    static RecordSlabs* slabs = new RecordSlabs;
    return *slabs;
}
}  // namespace

// Elements are allocated from the slabs, and delete passes the size back, since FreeRecord needs
// it.
void* HtmlElement::operator new(size_t size) { return AllocateRecord(ElementSlabs(), size); }

void HtmlElement::operator delete(void* element, size_t size) { FreeRecord(ElementSlabs(), element, size); }

HtmlElement::~HtmlElement() {
    // The buffer is freed with the size recorded when it was made.
    if (text_) FreeRecord(ElementSlabs(), text_, textSize_);
}

char* HtmlElement::NewText(size_t size) {
    // A new buffer replaces the old one; its size is recorded because FreeRecord needs it back.
    if (text_) FreeRecord(ElementSlabs(), text_, textSize_);
    text_ = static_cast<char*>(AllocateRecord(ElementSlabs(), size));
    textSize_ = static_cast<uint32_t>(size);
    return text_;
}

void HtmlElement::AppendTextRuns(HtmlElement& parent, const char* text, int length, bool preformatted,
                                 bool plain) {
    // Tabs of preformatted text grow to at most 8 columns; normal text gets
    // one space added.
    const int limit = preformatted ? kMaxTextRun / 8 : kMaxTextRun - 1;
    // A long text is cut into runs of at most limit bytes. The cut falls after the last newline in
    // the upper half of the run, else after the last space or tab there, else at limit itself:
    // with limit 100 and a newline at index 70, the first run is 71 bytes.
    while (length > limit) {
        int cut = limit;
        const int lowest = limit / 2;
        while (cut > lowest && text[cut - 1] != '\n') --cut;
        if (cut == lowest) {
            cut = limit;
            while (cut > lowest && text[cut - 1] != ' ' && text[cut - 1] != '\t') --cut;
        }
        if (cut == lowest) cut = limit;
        MakeText(text, cut, preformatted, plain, &parent)->AppendToParent(parent);
        text += cut;
        length -= cut;
    }
    MakeText(text, length, preformatted, plain, &parent)->AppendToParent(parent);
}

HtmlElement* HtmlElement::MakeText(const char* text, int length, bool preformatted, bool plain,
                                   const HtmlElement* enclosing) {
    auto* node = new HtmlElement();
    node->type_ = kTextNode;
    if (length < 0) length = 0;
    if (preformatted) {
        int tabs = 0;
        for (int i = 0; i < length; ++i) tabs += text[i] == '\t';
        // Each tab grows to at most 8 spaces, so 7 more bytes per tab plus the terminator always
        // suffice.
        node->NewText(static_cast<size_t>(length) + 7 * static_cast<size_t>(tabs) + 1);
        int column = 0;
        // The column matters only to expand a tab.
        for (const HtmlElement* e = tabs ? enclosing : nullptr; e; e = e->Parent()) {
            if (e->type_ == kTagPre || e->type_ == kTagListing) {
                column = e->GetColumnAfterText();
                break;
            }
        }
        char* out = node->text_;
        for (int i = 0; i < length; ++i) {
            unsigned char c = static_cast<unsigned char>(text[i]);
            if (c == '\t') {
                // A tab fills up to the next multiple of 8: from column 3 it writes 5 spaces and
                // reaches column 8.
                do {
                    *out++ = ' ';
                } while (++column % 8);
            } else if (c == '\r' || c == '\n') {
                *out++ = static_cast<char>(c);
                column = 0;
            } else if (c >= ' ' && c != 0x7F) {
                *out++ = static_cast<char>(c);
                ++column;
            }
        }
        *out = '\0';
    } else {
        // Room for the added trailing space and the terminator.
        node->NewText(static_cast<size_t>(length) + 2);
        char* out = node->text_;
        bool inSpace = false;
        for (int i = 0; i < length; ++i) {
            unsigned char c = static_cast<unsigned char>(text[i]);
            // Each run of collapsible bytes becomes one space, and every text ends with one added
            // space.
            if (IsCollapsibleSpace(c)) {
                if (!inSpace) *out++ = ' ';
                inSpace = true;
            } else {
                *out++ = static_cast<char>(c);
                inSpace = false;
            }
        }
        *out++ = ' ';
        *out = '\0';
    }
    // Entities are decoded in place, which can only shorten the text.
    if (!plain) DecodeEntities(node->text_);
    return node;
}

// A deep copy of the type, caption alignment, record, text and children, as a new element with no
// parent until it is appended.
HtmlElement* HtmlElement::Copy() const {
    auto* copy = new HtmlElement();
    copy->type_ = type_;
    copy->captionAlign_ = captionAlign_;
    if (record_) copy->record_ = record_->Clone();
    if (text_) {
        const size_t n = std::strlen(text_);
        std::memcpy(copy->NewText(n + 1), text_, n + 1);
    }
    for (HtmlElement* child = FirstChild(); child; child = child->NextSibling())
        child->Copy()->AppendToParent(*copy);
    return copy;
}

void HtmlElement::ProcessMeta(PageProperties* page, const AttributeSlot* slots) {
    if (!page) return;
    bool refresh = false, cookie = false, haveRefresh = false;
    int seconds = -1;
    std::string address, fragment;
    // Attributes are read in order: each HTTP-EQUIV resets both flags, and a CONTENT is acted on
    // with the flags set before it. A cookie is stored at once; any other CONTENT is parsed as a
    // refresh, the last parsed one winning.
    for (const AttributeSlot* s = slots; s->code; ++s) {
        if (s->code == kAttrHttpEquiv) {
            refresh = s->value && s->valueLength <= 7 && EqualNoCase(s->value, "refresh", s->valueLength) &&
                      s->valueLength > 0;
            cookie = s->value && s->valueLength <= 10 && s->valueLength > 0 &&
                     EqualNoCase(s->value, "Set-Cookie", s->valueLength);
        } else if (s->code == kAttrContent && s->value) {
            if (cookie) {
                StorePageCookie(*page, std::string_view(s->value, s->valueLength));
                continue;
            }
            std::string_view target;
            if (!ParseRefresh(std::string_view(s->value, s->valueLength), seconds, target)) continue;
            haveRefresh = true;
            address.assign(target);
            fragment.clear();
            size_t hash = address.find('#');
            if (hash != std::string::npos) {
                fragment = address.substr(hash + 1);
                address.resize(hash);
            }
        }
    }
    // The refresh is taken only when an HTTP-EQUIV named refresh was seen, the delay is zero or
    // more, and the page has no refresh yet, so an earlier one (a reply's header included) stays.
    // An empty address gives an empty URL.
    if (refresh && haveRefresh && seconds >= 0 && page->GetRefreshDelay() < 0) {
        UrlHandle url = address.empty()
                            ? UrlHandle()
                            : page->FindUrl(page->GetBaseUrl(), address.c_str(), fragment.c_str());
        page->SetRefresh(url, seconds);
    }
}

bool HtmlElement::HasAncestorOfType(int type) const {
    for (const HtmlElement* e = Parent(); e; e = e->Parent()) {
        if (e->type_ == type) return true;
    }
    return false;
}

bool HtmlElement::IsInList() const {
    for (const HtmlElement* e = Parent(); e; e = e->Parent()) {
        // Any enclosing OL, UL, MENU or DIR counts, however deep.
        if (e->type_ == kTagOl || e->type_ == kTagUl || e->type_ == kTagMenu || e->type_ == kTagDir)
            return true;
    }
    return false;
}

bool HtmlElement::IsInDefinitionList() const {
    return HasAncestorOfType(kTagDl);
}

// The element's own marker type is used first; from an LI the search climbs to its parent. With no
// type given, a UL or MENU gives disc and an OL decimal: an LI in a plain OL gets decimal.
int HtmlElement::GetListMarkerStyle() const {
    const HtmlElement* e = this;
    while (e) {
        auto* list = e->RecordAs<ListRecord>();
        int value = list ? list->type : kMarkerUnset;
        if (value != kMarkerUnset) return value;
        if (e->type_ != kTagLi) break;
        e = e->Parent();
    }
    if (!e) return kMarkerUnset;
    if (e->type_ == kTagUl || e->type_ == kTagMenu) return kMarkerDisc;
    if (e->type_ == kTagOl) return kMarkerDecimal;
    return kMarkerUnset;
}

UrlHandle HtmlElement::GetImageUrl() const {
    if (!record_) return UrlHandle();
    // Only IMG, BODY and INPUT take their source URL as an image.
    if (type_ == kTagImg || type_ == kTagBody || type_ == kTagInput) {
        const UrlHandle* url = record_->GetSourceUrl();
        if (url) return *url;
    }
    return UrlHandle();
}

int HtmlElement::GetAlignment(bool withDefault) const {
    int align = 0;
    switch (type_) {
        case kTagP:
        case kTagH1:
        case kTagH2:
        case kTagH3:
        case kTagH4:
        case kTagH5:
        case kTagH6:
        case kTagDiv:
            if (auto* r = RecordAs<BlockRecord>()) align = r->align;
            break;
        case kTagHr:
            if (auto* r = RecordAs<RuleRecord>()) align = r->align;
            break;
        case kTagTh:
        case kTagTr:
        case kTagTd:
            if (auto* r = RecordAs<CellRecord>()) align = r->align;
            break;
        case kTagTable:
            if (auto* r = RecordAs<TableRecord>()) align = r->align;
            break;
        case kTagCaption:
            align = captionAlign_;
            break;
        default:
            break;
    }
    // Without a default, only an alignment set on the element is answered, 0 meaning none.
    if (align || !withDefault) return align;
    // A cell with no alignment of its own takes its row's.
    if ((type_ == kTagTd || type_ == kTagTh) && Parent()) {
        if (auto* row = Parent()->RecordAs<CellRecord>()) {
            if (row->align) return row->align;
        }
    }
    // TH defaults to centre and other types to left.
    if (type_ == kTagTh) return kAlignCenter;
    if (type_ == kTagCaption) return 3;
    return kAlignLeft;
}

int HtmlElement::GetClear() const {
    // The first record kind that the element has decides; elements with none of them answer 0.
    if (auto* r = RecordAs<BlockRecord>()) return r->clear;
    if (auto* r = RecordAs<ListRecord>()) return r->clear;
    if (auto* r = RecordAs<ClearRecord>()) return r->clear;
    if (auto* r = RecordAs<TableRecord>()) return r->clear;
    return 0;
}

bool HtmlElement::IsVisitedLink(uint32_t now) const {
    const auto* anchor = type_ == kTagA ? RecordAs<AnchorRecord>() : nullptr;
    if (!anchor || !anchor->href || anchor->href->IsEmpty()) return false;
    // Whether a link counts as visited depends on the expiry set in the URL settings.
    return (*anchor->href)->IsVisited(now, GetUrlSettings().linkExpirySeconds);
}

int HtmlElement::GetBorder() const {
    if (auto* r = RecordAs<ImageRecord>()) return r->border;
    if (auto* r = RecordAs<TableRecord>()) return r->border;
    return 0;
}

bool HtmlElement::HasBorder() const {
    // An image counts as bordered whenever a border was given, a table only when its border is
    // above 0.
    if (auto* r = RecordAs<ImageRecord>()) return r->borderGiven != 0;
    if (auto* r = RecordAs<TableRecord>()) return r->border > 0;
    return false;
}

int HtmlElement::GetNoWrap() const {
    if (auto* r = RecordAs<CellRecord>()) return r->noWrap;
    if (auto* r = RecordAs<TableRecord>()) return r->noWrap;
    return 0;
}

int HtmlElement::GetVerticalAlign() const {
    // The search climbs from a cell to its row and stops there, or at the first element that is
    // not part of a table row.
    for (const HtmlElement* e = this; e; e = e->Parent()) {
        if (e->type_ != kTagTd && e->type_ != kTagTh && e->type_ != kTagTr) break;
        if (auto* r = e->RecordAs<CellRecord>()) {
            if (r->valign) return r->valign;
        }
        if (e->type_ == kTagTr) break;
    }
    return 2;
}

int32_t HtmlElement::GetCellBackground() const {
    // The same climb as for vertical alignment; -1 means no colour.
    for (const HtmlElement* e = this; e; e = e->Parent()) {
        if (e->type_ != kTagTd && e->type_ != kTagTh && e->type_ != kTagTr) break;
        if (auto* r = e->RecordAs<CellRecord>()) {
            if (r->bgColor != -1) return r->bgColor;
        }
        if (e->type_ == kTagTr) break;
    }
    return -1;
}

UrlHandle HtmlElement::GetCellBackgroundUrl() const {
    for (const HtmlElement* e = this; e; e = e->Parent()) {
        if (e->type_ != kTagTd && e->type_ != kTagTh && e->type_ != kTagTr) break;
        if (auto* r = e->RecordAs<CellRecord>()) {
            if (r->background && !r->background->IsEmpty()) return *r->background;
        }
        if (e->type_ == kTagTr) break;
    }
    return UrlHandle();
}

int32_t HtmlElement::GetBackgroundColor() const {
    // A cell takes its own colour or its row's, and a table its own.
    if (type_ == kTagTd || type_ == kTagTh) return GetCellBackground();
    if (auto* r = RecordAs<TableRecord>()) return r->bgColor;
    return -1;
}

FormFieldRecord* HtmlElement::GetFormField() const {
    return RecordAs<FormFieldRecord>();
}

int HtmlElement::GetFormFieldType() const {
    FormFieldRecord* r = GetFormField();
    // An element without a field record counts as a text field.
    return r ? r->fieldType : kFieldText;
}

int HtmlElement::GetLinkIndex() const {
    // An anchor record on an element other than A gives no link index.
    if (auto* r = RecordAs<AnchorRecord>()) return type_ == kTagA ? r->linkIndex : -1;
    if (auto* r = RecordAs<AreaRecord>()) return r->linkIndex;
    return -1;
}

int HtmlElement::GetImageHSpace() const {
    auto* r = RecordAs<ImageRecord>();
    return r ? r->GetHSpace() : 0;
}

int HtmlElement::GetImageVSpace() const {
    auto* r = RecordAs<ImageRecord>();
    return r ? r->GetVSpace() : 0;
}

const char* HtmlElement::GetAnchorName() const {
    auto* r = RecordAs<AnchorRecord>();
    return r ? r->name.Get() : nullptr;
}

bool HtmlElement::GetFrameSetRows(int index, int& size, int& unit) const {
    auto* r = RecordAs<FramesetRecord>();
    return r && FramesetRecord::GetEntry(r->rows.Get(), index, size, unit);
}

bool HtmlElement::GetFrameSetColumns(int index, int& size, int& unit) const {
    auto* r = RecordAs<FramesetRecord>();
    return r && FramesetRecord::GetEntry(r->cols.Get(), index, size, unit);
}

// Positions count from 1, the element itself being 1: n of 3 takes two steps. The answer is null
// when the walk leaves the element or n is below 1.
HtmlElement* HtmlElement::FindByPosition(int n) {
    HtmlElement* e = this;
    for (int i = 1; e && i < n; ++i) {
        e = e->NextInOrder();
        if (e && !Contains(e)) return nullptr;
    }
    return n >= 1 ? e : nullptr;
}

// The first element in document order whose A name, MAP name or ID equals name, the element itself
// included.
HtmlElement* HtmlElement::FindByName(const char* name) {
    if (!name) return nullptr;
    for (HtmlElement* e = this; e && Contains(e); e = e->NextInOrder()) {
        const char* candidate = nullptr;
        if (e->type_ == kTagA) candidate = e->GetAnchorName();
        if (e->type_ == kTagMap) {
            if (auto* map = e->RecordAs<MapRecord>()) candidate = map->name.Get();
        }
        if (candidate && std::strcmp(candidate, name) == 0) return e;
        if (e->GetId() && std::strcmp(e->GetId(), name) == 0) return e;
    }
    return nullptr;
}

HtmlElement* HtmlElement::FindFirstOfType(int type) {
    for (HtmlElement* e = this; e && Contains(e); e = e->NextInOrder()) {
        if (e->type_ == type) return e;
    }
    return nullptr;
}

// Counts from 1 in document order; when element is not inside, found is false.
int HtmlElement::CountTo(const HtmlElement* element, bool& found) const {
    int position = 1;
    for (const HtmlElement* e = this; e && Contains(e); e = e->NextInOrder(), ++position) {
        if (e == element) {
            found = true;
            return position;
        }
    }
    found = false;
    return position;
}

HtmlElement* HtmlElement::NextControlOfForm(int formNumber, bool withOptions) const {
    // The search runs through the rest of the whole document, not only inside this element.
    for (HtmlElement* e = NextInOrder(); e; e = e->NextInOrder()) {
        int t = e->type_;
        if (t != kTagTextarea && t != kTagSelect && t != kTagInput && t != kTagKeygen &&
            !(withOptions && t == kTagOption))
            continue;
        FormFieldRecord* r = e->GetFormField();
        if (r && r->formNumber == formNumber) return e;
    }
    return nullptr;
}

// Replaced elements count as content at once; text counts only with a byte that is not
// collapsible.
bool HtmlElement::ContainsContent() const {
    for (const HtmlElement* e = this; e && Contains(e); e = e->NextInOrder()) {
        switch (e->type_) {
            case kTagImg:
            case kTagInput:
            case kTagSelect:
            case kTagKeygen:
            case kTagEmbed:
            case kTagTextarea:
                return true;
            case kTextNode:
                for (const char* p = e->text_; p && *p; ++p) {
                    if (!IsCollapsibleSpace(static_cast<unsigned char>(*p))) return true;
                }
                break;
            default:
                break;
        }
    }
    return false;
}

bool HtmlElement::IsEmptyType(int type) {
    switch (type) {
        case kTagHr:
        case kTagBr:
        case kTagWbr:
        case kTagBase:
        case kTagIsindex:
        case kTagBgsound:
        case kTagInput:
        case kTextNode:
        case kTagImg:
        case kTagParam:
        case kTagKeygen:
        case kTagEmbed:
            return true;
        default:
            return false;
    }
}

int HtmlElement::GetColumnAfterText() const {
    // Walked back from the end: only the last line counts, so a PRE of many
    // lines costs one line per call, not everything before it.
    int column = 0;
    for (const TreeNode* n = LastDescendant(); n && n != this; n = n->PrevInOrder(true)) {
        const auto* e = static_cast<const HtmlElement*>(n);
        // A BR ends the last line, so the column is what has been counted after it.
        if (e->type_ == kTagBr) return column;
        if (e->type_ != kTextNode || !e->text_) continue;
        const char* text = e->text_;
        int length = static_cast<int>(std::strlen(text));
        for (int i = length - 1; i >= 0; --i) {
            // For a last text "ab\ncd" of length 5 with the newline at index 2, the column is 5 -
            // 2 - 1 = 2 plus what followed it.
            if (text[i] == '\n' || text[i] == '\r') return column + (length - i - 1);
        }
        column += length;
    }
    return column;
}

void HtmlElement::CloseApplet() {
    // The APPLET becomes an EMBED even when it has no PARAM children.
    if (type_ != kTagApplet) return;
    type_ = kTagEmbed;
    auto* embed = RecordAs<EmbedRecord>();
    std::vector<OwnedText> names, values;
    int params = 0;
    for (HtmlElement* c = FirstChild(); c; c = c->NextSibling()) params += c->type_ == kTagParam;
    if (!params || !embed) return;
    names = embed->paramNames;
    values = embed->paramValues;
    // Each PARAM's name and value are appended after those already in the record; a PARAM without
    // a record adds empty texts, so the two lists keep the same length.
    for (HtmlElement* c = FirstChild(); c; c = c->NextSibling()) {
        if (c->type_ != kTagParam) continue;
        auto* param = c->RecordAs<ParamRecord>();
        names.push_back(param ? param->name : OwnedText());
        values.push_back(param ? param->value : OwnedText());
    }
    embed->SetParams(std::move(names), std::move(values));
}

// Answers 1 when a text was set or the number is not 0, else 0. Within one case a later set
// replaces an earlier one.
int HtmlElement::GetScriptProperty(int propertyId, std::string& text, long& number) const {
    text.clear();
    number = 0;
    bool textSet = false;
    auto set = [&](const char* value) {
        if (value) {
            text = value;
            textSet = true;
        }
    };
    FormFieldRecord* field = GetFormField();
    auto* anchor = RecordAs<AnchorRecord>();
    auto* area = RecordAs<AreaRecord>();
    switch (propertyId) {
        case 17: {
            UrlHandle url = GetImageUrl();
            if (!url.IsEmpty()) set(PageUrls::FullName(url).c_str());
            break;
        }
        case 24:
            if (anchor && type_ == kTagA) set(anchor->name.Get());
            if (auto* image = RecordAs<ImageRecord>()) set(image->name.Get());
            if (field) set(field->name.Get());
            break;
        case 33:
            if (type_ == kTagTextarea) set("textarea");
            if (type_ == kTagOption) set("option");
            // A SELECT is "select-one" unless it allows several choices or shows two or more rows.
            if (type_ == kTagSelect && field)
                set(!field->multiple && field->size < 2 ? "select-one" : "select-multiple");
            if (type_ == kTagInput && field) {
                static const char* const kTypes[] = {nullptr,    "text",  "checkbox", "radio",
                                                     "submit",   "reset", "hidden",   "image",
                                                     "password", nullptr, "button",   "file"};
                // Field types without a name in the table leave the text unset.
                if (field->fieldType >= 1 && field->fieldType <= 11) set(kTypes[field->fieldType]);
            }
            break;
        case 39:
            if (type_ == kTagOption && FirstChild()) set(FirstChild()->GetText());
            break;
        case 65:
            // A field's current value comes before the value it was given.
            if (field) set(!field->currentValue.empty() ? field->currentValue.c_str() : field->value.Get());
            break;
        case 83:
            if (anchor && type_ == kTagA) set(anchor->target.Get());
            if (area) set(area->target.Get());
            break;
        case 86:
            number = GetBorder();
            break;
        case 202:
            if (field) {
                const char* value =
                    !field->currentValue.empty() ? field->currentValue.c_str() : field->value.Get();
                if (value) number = SlotNumber(value, static_cast<int>(std::strlen(value)));
            }
            break;
        case kPartHash:
        case kPartHref:
        case kPartHost:
        case kPartPort:
        case kPartSearch:
        case kPartPathname:
        case kPartHostname:
        case kPartProtocol: {
            // The URL parts come from the full address of an A's or AREA's link; an empty part
            // counts as not set.
            const UrlField* href = anchor && type_ == kTagA ? &anchor->href : (area ? &area->href : nullptr);
            std::string address = href && *href ? PageUrls::FullName(**href) : std::string();
            std::string part = GetUrlPart(address.c_str(), propertyId);
            text = part;
            textSet = !part.empty();
            break;
        }
        default:
            break;
    }
    return textSet || number != 0 ? 1 : 0;
}
