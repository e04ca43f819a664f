#pragma once

#include <QString>

// Whether a text the user typed or another program handed over can be opened as it stands.
// Each check answers why not, in words for the user, or an empty text when it can.
namespace addresscheck {

// A DMS server as the host question takes it: a server name, an IPv4 address or a bracketed
// IPv6 address, with a port and a path if need be, after "http://", "https://" or nothing. An
// empty text has no problem (it is no answer at all).
QString HostProblem(const QString& host);

// An address handed over by another program. A text with no scheme names a server first
// ("dms.example/x", "10.0.0.5:8080"), which must be one; a file path and an address with a scheme
// other than a web one need only make a valid address. Blanks are allowed in a path, never in a
// server's name, so "vehicle record 4711" is no address.
QString AddressProblem(const QString& address);

}  // namespace addresscheck
