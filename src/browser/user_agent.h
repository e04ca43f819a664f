#pragma once

namespace platform {
class RegistryStore;
}

// Removes the program's identification tokens from the engine's user-agent text: the value
// names of HKEY_LOCAL_MACHINE "...\Internet Settings\User Agent\Post Platform" (the key is
// created when missing) that begin with "AmbixBrowse" or "Brisklet". Names shorter than
// "Brisklet" are left alone. Without write access to the hive nothing happens. Run when the main
// window goes.
void ClearUserAgentTokens(platform::RegistryStore* store = nullptr);
