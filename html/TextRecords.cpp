// Records of text blocks: paragraphs and headings, lists, breaks, rules,
// fonts, and the plain record of every other tag.
#include <cstring>

#include "html/ElementRecords.h"
#include "html/FontFaces.h"
#include "html/HtmlTokenizer.h"
#include "html/PageProperties.h"
#include "html/RecordSlots.h"

using namespace record_slots;

// Walks the slots up to the one whose code is 0. TakeCommon gets first claim on each slot, and
// only slots it leaves reach the ALIGN and CLEAR tests. Only the first non-empty ALIGN counts. If
// its keyword maps to 0, align keeps its earlier value, but alignGiven is still set, so a later
// ALIGN is ignored.
BlockRecord::BlockRecord(const AttributeSlot* slots, const RecordContext& context) {
    bool alignGiven = false, clearGiven = false;
    for (const AttributeSlot* s = slots; s->code; ++s) {
        if (TakeCommon(*s, context)) continue;
        if (s->code == kAttrAlign && !alignGiven && NonEmpty(*s)) {
            int a = AlignFromKeyword(Keyword(*s));
            if (a) align = a;
            alignGiven = true;
        } else if (s->code == kAttrClear && !clearGiven && NonEmpty(*s)) {
            // Unlike ALIGN, the first non-empty CLEAR is stored even when its keyword maps to 0.
            clear = ClearFromKeyword(Keyword(*s));
            clearGiven = true;
        }
    }
}

// Each of TYPE, VALUE/START and CLEAR is taken from its first non-empty slot only. A TYPE that
// matches nothing leaves type as it was and still blocks later TYPE slots.
ListRecord::ListRecord(const AttributeSlot* slots, const RecordContext& context) {
    bool typeGiven = false, valueGiven = false, clearGiven = false;
    for (const AttributeSlot* s = slots; s->code; ++s) {
        if (TakeCommon(*s, context)) continue;
        switch (s->code) {
            case kAttrType:
                if (typeGiven || !NonEmpty(*s)) break;
                typeGiven = true;
                // A one-character TYPE is matched case-sensitively and never goes through Keyword:
                // "a" gives lower alpha, "I" gives upper roman, and "n" or "N" gives decimal. Any
                // other single character leaves type unchanged.
                if (s->valueLength == 1) {
                    switch (s->value[0]) {
                        case 'a':
                            type = kMarkerLowerAlpha;
                            break;
                        case 'A':
                            type = kMarkerUpperAlpha;
                            break;
                        case 'i':
                            type = kMarkerLowerRoman;
                            break;
                        case 'I':
                            type = kMarkerUpperRoman;
                            break;
                        case 'n':
                        case 'N':
                            type = kMarkerDecimal;
                            break;
                    }
                } else {
                    // Longer values are matched by keyword, so only disc, circle and square change
                    // the marker.
                    switch (Keyword(*s)) {
                        case kKeyDisc:
                            type = kMarkerDisc;
                            break;
                        case kKeyCircle:
                            type = kMarkerCircle;
                            break;
                        case kKeySquare:
                            type = kMarkerSquare;
                            break;
                    }
                }
                break;
            // VALUE and START share one flag, so whichever non-empty slot comes first wins.
            // START=5 followed by VALUE=7 leaves value at 5.
            case kAttrValue:
            case kAttrStart:
                if (!valueGiven && NonEmpty(*s)) {
                    value = Number(*s);
                    valueGiven = true;
                }
                break;
            case kAttrClear:
                if (!clearGiven && NonEmpty(*s)) {
                    clear = ClearFromKeyword(Keyword(*s));
                    clearGiven = true;
                }
                break;
        }
    }
}

// There is no given flag and no NonEmpty test. The test on !clear lets a CLEAR whose keyword maps
// to 0 be followed by a later CLEAR that still takes effect.
ClearRecord::ClearRecord(const AttributeSlot* slots, const RecordContext& context) {
    for (const AttributeSlot* s = slots; s->code; ++s) {
        if (TakeCommon(*s, context)) continue;
        if (s->code == kAttrClear && !clear) clear = ClearFromKeyword(Keyword(*s));
    }
}

RuleRecord::RuleRecord(const AttributeSlot* slots, const RecordContext& context) {
    bool alignGiven = false, sizeGiven = false, widthGiven = false;
    for (const AttributeSlot* s = slots; s->code; ++s) {
        if (TakeCommon(*s, context)) continue;
        switch (s->code) {
            case kAttrAlign:
                if (!alignGiven && NonEmpty(*s)) {
                    // Each keyword other than left, right and center gives 0, and it still counts
                    // as the given ALIGN.
                    int k = Keyword(*s);
                    // A rule asked to stand in the middle does, whatever
                    // the alignment of the text around it.
                    align = k == kKeyLeft     ? kAlignLeft
                            : k == kKeyRight  ? kAlignRight
                            : k == kKeyCenter ? kAlignCenter
                                              : 0;
                    alignGiven = true;
                }
                break;
            case kAttrSize:
                if (!sizeGiven && NonEmpty(*s)) {
                    size = Number(*s);
                    sizeGiven = true;
                }
                break;
            case kAttrWidth:
                if (!widthGiven && NonEmpty(*s)) {
                    width = Number(*s);
                    // widthUnit is 2 when the value holds a percent sign and 3 otherwise, so
                    // WIDTH="50%" and WIDTH="50" store the same width with different units.
                    widthUnit = HasPercent(*s) ? 2 : 3;
                    widthGiven = true;
                }
                break;
            case kAttrNoshade:
                // NOSHADE needs no value, so its mere presence sets the flag, and repeating it
                // changes nothing.
                noShade = 1;
                break;
        }
    }
}

FontRecord::FontRecord(const AttributeSlot* slots, const RecordContext& context) {
    bool colourTaken = false;
    for (const AttributeSlot* s = slots; s->code; ++s) {
        if (TakeCommon(*s, context)) continue;
        switch (s->code) {
            case kAttrSize: {
                // Once size holds anything but kFontSizeUnset, later SIZE slots are skipped.
                if (size != kFontSizeUnset || !NonEmpty(*s)) break;
                char sign = s->value[0];
                if ((sign == '+' || sign == '-') && s->valueLength == 1) break;  // a lone sign is ignored
                int n = Number(*s);
                // Without a page, the base size is 3.
                int base = context.page ? context.page->baseFontSize : 3;
                // A signed value is relative to the base and a bare one is absolute, and both are
                // clamped to 1..7. With base 3, SIZE=+5 gives 7 and SIZE=0 gives 1.
                size = static_cast<uint8_t>(Clamp((sign == '+' || sign == '-') ? base + n : n, 1, 7));
                break;
            }
            case kAttrColor:
                if (!colourTaken && NonEmpty(*s)) {
                    color = ParseColour(s->value, s->valueLength);
                    colourTaken = true;
                }
                break;
            case kAttrFace:
                TakeText(face, *s);
                break;
        }
    }  // The face of the first listed name that the font table knows.
    // Only the first non-blank name is looked up. Leading commas and white space are skipped, the
    // name runs to the next comma, and trailing white space is trimmed, so FACE=" , Arial , Times"
    // looks up the 5 characters "Arial". Later names are never tried.
    if (face.IsSet()) {
        const char* p = face.Get();
        while (*p == ',' || IsHtmlSpace(static_cast<unsigned char>(*p))) ++p;
        const char* end = p;
        while (*end && *end != ',') ++end;
        while (end > p && IsHtmlSpace(static_cast<unsigned char>(end[-1]))) --end;
        // A face made only of commas and white space leaves faceId untouched.
        if (end > p) faceId = FaceIdForName(p, static_cast<int>(end - p));
    }
}

// Every slot is offered to TakeCommon, and anything it does not take is dropped.
PlainRecord::PlainRecord(const AttributeSlot* slots, const RecordContext& context) {
    for (const AttributeSlot* s = slots; s->code; ++s) TakeCommon(*s, context);
}

// The table is built once, on the first call, as a function-local static and is returned by
// reference. Its entry with a null name and kCommon marks where the common fields join the field
// list.
const RecordTable<BlockRecord>& BlockRecord::Table() {
    using E = DumpEntry<BlockRecord>;
    static const RecordTable<BlockRecord> kTable = {
        {
            {"align", E::kInt, &BlockRecord::align},
            {"clear", E::kUnless, &BlockRecord::clear, 0},
            {nullptr, E::kCommon},
        },
        {},
    };
    return kTable;
}

// Lists dump their marker type always, while value and clear are kUnless entries paired with 0.
const RecordTable<ListRecord>& ListRecord::Table() {
    using E = DumpEntry<ListRecord>;
    static const RecordTable<ListRecord> kTable = {
        {
            {"type", E::kInt, &ListRecord::type},
            {"value", E::kUnless, &ListRecord::value, 0},
            {"clear", E::kUnless, &ListRecord::clear, 0},
            {nullptr, E::kCommon},
        },
        {},
    };
    return kTable;
}

const RecordTable<ClearRecord>& ClearRecord::Table() {
    using E = DumpEntry<ClearRecord>;
    static const RecordTable<ClearRecord> kTable = {
        {
            {"clear", E::kInt, &ClearRecord::clear},
            {nullptr, E::kCommon},
        },
        {},
    };
    return kTable;
}

// The width and its unit are separate entries, so a reader of the dump needs both to tell percent
// from the other unit.
const RecordTable<RuleRecord>& RuleRecord::Table() {
    using E = DumpEntry<RuleRecord>;
    static const RecordTable<RuleRecord> kTable = {
        {
            {"align", E::kInt, &RuleRecord::align},
            {"size", E::kInt, &RuleRecord::size},
            {"width", E::kInt, &RuleRecord::width},
            {"unit", E::kInt, &RuleRecord::widthUnit},
            {"noshade", E::kFlag, &RuleRecord::noShade},
            {nullptr, E::kCommon},
        },
        {},
    };
    return kTable;
}

// The face text is dumped as given, next to the id found for its first name.
const RecordTable<FontRecord>& FontRecord::Table() {
    using E = DumpEntry<FontRecord>;
    static const RecordTable<FontRecord> kTable = {
        {
            {"size", E::kInt, &FontRecord::size},
            {"color", E::kHex, &FontRecord::color},
            {"face", E::kText, &FontRecord::face},
            {"faceid", E::kCustom,
             +[](const FontRecord& r, std::string& out) {
                 // An id for which FaceNameForId gives no name adds nothing to the output.
                 if (const char* known = FaceNameForId(r.faceId)) AppendField(out, "faceid", known);
             }},
            {nullptr, E::kCommon},
        },
        {},
    };
    return kTable;
}

// Plain records dump only the common fields.
const RecordTable<PlainRecord>& PlainRecord::Table() {
    using E = DumpEntry<PlainRecord>;
    static const RecordTable<PlainRecord> kTable = {
        {
            {nullptr, E::kCommon},
        },
        {},
    };
    return kTable;
}
