// Finding boxes in a formatted tree, for the layout tests.
#pragma once
#include <string>

#include "layout/LayoutElement.h"

namespace layout_test {

// The first text fragment (in document order) whose characters are the text.
inline const LayoutElement* FindText(const LayoutElement& e, const std::string& text) {
    if (e.GetKind() == LayoutElement::kTextFragment && std::string(e.TextPointer(), e.TextLength()) == text) return &e;
    for (const LayoutElement* c = e.FirstChild(); c; c = c->NextSibling()) {
        if (const LayoutElement* found = FindText(*c, text)) return found;
    }
    return nullptr;
}

// The first text fragment (in document order) whose text starts with the
// prefix.
inline const LayoutElement* TextStarting(const LayoutElement& e, const std::string& prefix) {
    if (e.GetKind() == LayoutElement::kTextFragment && std::string(e.TextPointer(), e.TextLength()).rfind(prefix, 0) == 0)
        return &e;
    for (const LayoutElement* c = e.FirstChild(); c; c = c->NextSibling()) {
        if (const LayoutElement* found = TextStarting(*c, prefix)) return found;
    }
    return nullptr;
}

// The box of the kind after skipping that many (in document order).
inline const LayoutElement* OfKind(const LayoutElement& e, int kind, int& skip) {
    if (e.GetKind() == kind && skip-- == 0) return &e;
    for (const LayoutElement* c = e.FirstChild(); c; c = c->NextSibling()) {
        if (const LayoutElement* found = OfKind(*c, kind, skip)) return found;
    }
    return nullptr;
}
inline const LayoutElement* OfKind(const LayoutElement& e, int kind) {
    int skip = 0;
    return OfKind(e, kind, skip);
}

}  // namespace layout_test
