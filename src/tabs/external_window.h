#pragma once

#include <functional>

class QObject;
class TTabHost;

namespace platform {
class BrowserEngine;
class NewWindowRequest;
}  // namespace platform

// Sends a page's new window to the external browser instead of opening it here. With an address
// it goes over at once; without one, a browser nobody sees takes the window and hands the first
// address the page sends it to over to the external browser (given up after a minute). The
// hidden browser belongs to `owner`.
void HandNewWindowToExternalBrowser(QObject* owner, TTabHost* host,
                                    platform::NewWindowRequest* request);

// Refuses a new window that a page not of the DMS host asks for without a user's gesture (a
// click or a key): the request is cancelled and counted and shown as a blocked popup. DMS
// pages open windows as they like. True when the window was refused.
bool RefuseUnrequestedWindow(const platform::BrowserEngine* opener, TTabHost* host,
                             platform::NewWindowRequest* request);

// Runs `left` whenever the top-level document of `engine` is left for another one (a move inside
// the same document does not count), for as long as `context` lives.
void WhenDocumentLeft(platform::BrowserEngine* engine, QObject* context,
                      std::function<void()> left);
