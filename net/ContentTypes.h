// The content types the program knows by itself: MIME type, file extensions
// and content kind. Stands in for the user's viewer table where that has no
// entry, so that pages, text and images load without one.
#pragma once

#include <string>

struct KnownContentType {
    const char* type;
    const char* extensions;  // space-separated, lower case; the first is the one we write
    int kind;
};

// The entry of a MIME type (any case), or null.
const KnownContentType* FindContentTypeByType(const char* type);
// The entry of a file extension (any case), or null.
const KnownContentType* FindContentTypeByExtension(const std::string& extension);
// The extension of a URL's or file's last path segment (after its last '.',
// before any '?'), or empty.
std::string ExtensionOfName(const char* name);

// The user's viewer table as the loader sees it: the content kind of a MIME
// type and the type listed for a file extension. The settings register it
// at start-up; without it (or where it has no entry) the types above serve.
class ContentTypeSource {
public:
    virtual ~ContentTypeSource() = default;
    // The kind of the type's entry (any case), or -1 when there is none.
    virtual int KindOfType(const char* type) = 0;
    // The MIME type of the entry listing the extension; false when none.
    virtual bool TypeOfExtension(const std::string& extension, std::string& type) = 0;
};
void SetContentTypeSource(ContentTypeSource* source);
ContentTypeSource* GetContentTypeSource();
