// The document of the download window ("zintu:download"): the window that
// hears the loading messages of every transfer, so that the window that
// started one is free again. It shows nothing and holds nothing; its
// transfers are listed in the transfer window.
#pragma once

#include "documents/Document.h"

class DownloadListDocument : public Document {
public:
    using Document::Document;
    uint8_t GetKind() const override { return kDocDownloadList; }
    uint8_t Paint(const RECT&) override { return 0; }
    int32_t IsFormatted() override { return 1; }
    int Start(int32_t, int32_t, int32_t) override { return kStartWaiting; }
    int32_t IsComplete() override { return 1; }
};

// The maker the document lists use for documents of kind 8.
Document* MakeDownloadListDocument(PaintDevice* device, MessageHandler* handler, const UrlHandle& url,
                                   int32_t width, int32_t height, int32_t frameId);
