// The plug-in streams fed from a URL record. The record owns them and tells
// them when data arrives and when its load ends; the plug-in host above
// makes them (a record reaches no plug-in itself).
#pragma once

#include <cstdint>

class UrlRecord;

class UrlPluginStreams {
public:
    virtual ~UrlPluginStreams() = default;
    // New data arrived: fed as far as the plug-ins take it; answers the
    // largest number of bytes still waiting.
    virtual int32_t FeedMore(UrlRecord& record) = 0;
    // The load ended (reason 0 done, else the error given to the plug-ins),
    // or a retry (0x8203) came: answers true when nothing remains to do.
    virtual bool FeedEnd(UrlRecord& record, int reason) = 0;
    // A retry (0x8203) came while the load is still going.
    virtual void Retry(UrlRecord& record) = 0;
    // True while a stream still takes data from the record.
    virtual bool Active() const = 0;
};
