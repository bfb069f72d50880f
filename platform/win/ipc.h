// The path between the suite's programs: a registered message broadcast to
// every running program, and FindWindow by title across programs.
//
// Each program that calls win::ipc::Start listens on a local socket of its
// own ("<pid>.sock") in a per-user directory: $XDG_RUNTIME_DIR/corvan-ipc
// when that is set, else "ipc" in the suite directory; created mode 0700 and
// refused when it belongs to another user or others may enter it. Every
// connection's peer credentials (SO_PEERCRED) are checked: a process of
// another user is not heard. A broadcast carries the message by NAME (each
// program registers it in its own number range) and is posted to every
// top-level window of each program, this one included. FindWindow, when no
// window of this program matches, asks the other programs; a match there is
// stood for by a hidden proxy window here, and BringWindowToTop on the proxy
// brings the other program's window to the top. Arrivals are read through
// the event loop (WatchFd) and posted into the local queue. One thread only.
#pragma once

#include <string>

#include "platform/win/windef.h"

namespace win::ipc {

// The socket directory, ending in '/'. Does not create it.
std::string SocketDir();

// Starts listening (creating the directory). True when listening (also when
// already started). Stop closes the socket, removes its file and destroys
// the proxy windows.
bool Start();
void Stop();
bool Listening();

// Posts the registered message of `name` with wParam and lParam to every
// top-level window of every listening suite program of this user, and of
// this program. Answers the number of other programs reached; -1 for an
// empty name. Works without Start (a tool that only broadcasts).
int BroadcastRegisteredMessage(const char* name, WPARAM wParam, LPARAM lParam);

// Names this program keeps to itself (matched without regard to case, as
// registered messages are): a broadcast of such a name arriving from another
// program is dropped, and BroadcastRegisteredMessage posts one only here.
// For messages whose parameters mean something only inside this program
// (a memory handle).
void KeepLocal(const char* name);
bool IsKeptLocal(const char* name);
// Broadcasts dropped because their name is kept local (tests).
int DroppedLocal();

// Whether a window is a proxy for another program's window; its process id.
bool IsRemoteWindow(HWND hwnd, int* pid = nullptr);

// Connections refused because the peer was another user (tests).
int RefusedPeers();

namespace detail {
// FindWindow's hook: the proxy of a top-level window of another program
// whose class (null: any) and title match, or null. Only while listening,
// and only for a non-null title.
HWND FindWindowElsewhere(const char* class_name, const char* title);
// The answer to one packet another program sent (the wire format is in
// ipc.cpp), acted on here: a broadcast posted, a window found or brought to
// the top. What a connection's packet goes through; the fuzz target calls
// it with hostile packets.
std::string HandlePacket(const std::string& packet);
}  // namespace detail

}  // namespace win::ipc
