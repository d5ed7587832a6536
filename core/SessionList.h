// A list kept in a text file between runs (the typed addresses, the global
// history); start-up reads it and exit writes it (core/Session.h).
#pragma once

class TextFile;

class SessionList {
public:
    virtual ~SessionList() = default;
    virtual bool SaveTo(TextFile& file) const = 0;
    virtual void LoadFrom(TextFile& file) = 0;
};
