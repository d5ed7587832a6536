// A page formatted on the device with fixed metrics, for the layout tests.
#pragma once
#include <memory>
#include <string>

#include "html/DocumentContent.h"
#include "html/PageProperties.h"
#include "layout/FixedMetricsDevice.h"
#include "layout/LayoutFormatter.h"
#include "tests/html/HtmlTestPages.h"

namespace layout_test {

constexpr int32_t kViewWidth = 400;

struct Formatted {
    DocumentContent content;
    FixedMetricsDevice device;
    std::unique_ptr<BlockBox> root;
    std::unique_ptr<LayoutFormatter> formatter;
    int steps = 0;
    int lastResult = 0;

    // budget 0: one step with an unlimited budget; negative: no step yet.
    Formatted(const std::string& page, int budget, int32_t width = kViewWidth,
              LayoutImageSource* images = nullptr, bool plugins = true)
        : device(width, 300) {
        // The page is read as the program reads it: with scripts off, as by
        // a browser without them.
        if (!DefaultFormatterSwitches().scripting) content.GetPage()->scriptingOn = false;
        html_test::FeedWhole(content, page);
        device.SetFontHeight(10);  // 5 units a character, lines of 12
        LayoutRequest request;
        request.width = width;
        root = std::make_unique<BlockBox>(nullptr, &request, nullptr, nullptr);
        formatter = std::make_unique<LayoutFormatter>(device, content.GetPage());
        formatter->SetImageSource(images);
        if (!plugins) formatter->SetPluginsEnabled(false);
        if (budget >= 0) Format(budget);
    }
    // Steps until the page is done (budget 0: one step without a limit).
    void Format(int budget) {
        do {
            lastResult = formatter->FormatStep(content.Root(), root.get(), budget ? budget : 1000000);
            ++steps;
        } while (lastResult == kResultBudgetOut && steps < 10000);
    }
    std::string Dump() const { return DumpLayoutTree(*root); }
};

}  // namespace layout_test
