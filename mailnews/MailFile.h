// The mail file (".pst") of a compose window: what the user was writing,
// kept to be opened again later. A text file of five header lines, the
// body and an empty line:
//
//   To : <value>
//   Newsgroup : <value>
//   CC : <value>
//   BCC : <value>
//   Subject : <value>
//   <the body, as the body editor holds it>
//   <empty line>
//
// written as a text file of the system (each line end CR LF, so a body
// line ending in CR LF is stored as CR CR LF). Reading takes each header
// line by its beginning in any case, each name once, up to the first other
// line, which starts the body; a file with no header lines is all body.
// The body comes back byte for byte, even when its lines look like header
// lines. A value holds no line end: one written is replaced by a blank, so
// that no value can add a line of its own.
#pragma once
#include <string>
#include <string_view>

struct ComposeFields {
    std::string to, newsgroups, cc, bcc, subject;
    std::string body;  // as the body editor holds it (lines end in CR LF)

    bool operator==(const ComposeFields& o) const {
        return to == o.to && newsgroups == o.newsgroups && cc == o.cc && bcc == o.bcc && subject == o.subject &&
               body == o.body;
    }
};

// The bytes of the file.
std::string FormatMailFile(const ComposeFields& fields);

// Fills out from the bytes of a file (as FormatMailFile writes them, or
// with bare LF line ends).
void ParseMailFile(std::string_view bytes, ComposeFields& out);

// The body editor's form of a text: every LF that does not follow a CR
// gets one.
std::string WithCrLf(std::string_view text);
