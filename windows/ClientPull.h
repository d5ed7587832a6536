// Client pull: a page asked (by a META refresh or its reply's Refresh
// header) to be replaced after a delay, and the delay is over.
#pragma once
#include <windows.h>

#include <cstdint>

// The page of record urlId shown in the view (frameId below 0), or in that
// frame of its frame set, loads its refresh address: the page itself again
// in its place in the history, another address as a link to it would. A
// page the window no longer shows (the user went elsewhere meanwhile) is
// left alone.
void OnClientPull(HWND view, uint32_t urlId, int32_t frameId);
