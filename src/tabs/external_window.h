#pragma once

class QObject;
class TTabHost;

namespace platform {
class NewWindowRequest;
}

// Sends a page's new window to the external browser instead of opening it here. With an address
// it goes over at once; without one, a browser nobody sees takes the window and hands the first
// address the page sends it to over to the external browser (given up after a minute). The
// hidden browser belongs to `owner`.
void HandNewWindowToExternalBrowser(QObject* owner, TTabHost* host,
                                    platform::NewWindowRequest* request);
