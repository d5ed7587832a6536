// The DDE server through which other programs drive the running browser:
// the shell's "open" execute and the transactions named WWW_..., under the
// service names "Zintu", "Netscape" and "IExplore". Every transaction is
// refused while "Enable DDE" is off or the server is not started.
#pragma once
#include <windows.h>

#include <ddeml.h>

#include <string>
#include <vector>

class DdeServer {
public:
    DdeServer() = default;
    ~DdeServer();
    DdeServer(const DdeServer&) = delete;
    DdeServer& operator=(const DdeServer&) = delete;

    // Initialises DDE and registers the service names; false when DDE could
    // not be initialised.
    bool Start();
    // Frees the topic names and unregisters the services; the DDE instance
    // itself is ended by the program's shut-down (EndDde).
    void Stop();

    bool Busy() const { return busy_; }
    HDDEDATA Callback(UINT type, UINT format, HSZ topic, HSZ item, HDDEDATA data);

private:
    bool AcceptConnect(HSZ topic) const;
    HDDEDATA OnRequest(HSZ topic, HSZ item);
    HDDEDATA OnPoke(HSZ topic, HSZ item);
    bool OnExecute(HSZ topic, HDDEDATA data);
    int TopicIndex(HSZ topic) const;
    HDDEDATA Reply(HSZ topic, const void* bytes, size_t size);

    bool busy_ = true;
    std::vector<HSZ> topics_;
};

// Made and started with the frame window, stopped and freed when it goes.
extern DdeServer* g_ddeServer;
void CreateDdeServer();
void DestroyDdeServer();
// After the message loop: ends the program's DDE instance.
void EndDde();

// A second start hands the addresses of its command line to the running
// program (the "open" execute on "system" of service "Zintu"); false when
// that program could not be reached.
bool HandAddressesToRunningProgram(const std::vector<std::string>& addresses);

extern "C" HDDEDATA CALLBACK DdeCallback(UINT type, UINT format, HCONV conversation, HSZ topic, HSZ item,
                                         HDDEDATA data, ULONG_PTR data1, ULONG_PTR data2);
