// What the formatter asks of the rest of the program, for the layout tests:
// the page's image table and the forms code's control factory, neither of
// which the native build has.
#pragma once
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "html/HtmlElement.h"
#include "html/HtmlTables.h"
#include "layout/FormControl.h"
#include "layout/ReplacedElements.h"
#include "net/UrlHandle.h"

namespace layout_test {

// The page's image table as far as the formatter sees it: sizes by the
// file name, and the boxes registered for each image.
class ImageTable : public LayoutImageSource {
public:
    std::map<std::string, ImageLookup> images;
    std::vector<std::pair<int32_t, const LayoutElement*>> registered;
    ImageLookup FindImage(HtmlElement*, const UrlHandle& url) override {
        const std::string name = url.GetName();
        for (const auto& [file, image] : images) {
            if (name.size() >= file.size() &&
                name.compare(name.size() - file.size(), file.size(), file) == 0) {
                return image;
            }
        }
        return ImageLookup();
    }
    void RegisterImageBox(int32_t number, LayoutElement* box) override {
        registered.emplace_back(number, box);
    }
};

// The forms code's factory: controls of a fixed size per field type.
class Controls : public FormControlFactory {
public:
    int made = 0, released = 0;
    FormControl* MakeFormControl(HtmlElement* e, PaintDevice& device, int32_t& width,
                                 int32_t& height) override {
        ++made;
        const bool check = e->Type() == kTagInput && e->GetFormFieldType() == kFieldCheckbox;
        width = check ? 13 : 150;
        height = check ? 13 : 20;
        return new FormControl(device, check ? kControlCheckbox : kControlText);
    }
    void ReleaseFormControl(FormControl* control) override {
        ++released;
        delete control;
    }
};

}  // namespace layout_test
