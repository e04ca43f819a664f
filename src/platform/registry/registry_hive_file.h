#pragma once

// The text form of a hive file: JSON, one entry per key, values in creation order, e.g.
//
//   {
//     "hive": "HKEY_CURRENT_USER",
//     "keys": [
//       {
//         "key": "Software\\Marrowby\\brisk\\CurrentVersion",
//         "values": [
//           {"name": "Height", "type": "SZ", "data": "600"},
//           {"name": "Window_Placement", "type": "BINARY", "data": "LAAAAAIAAAA..."},
//           {"name": "Count", "type": "DWORD", "data": 12}
//         ]
//       }
//     ]
//   }
//
// Types: "SZ" and "EXPAND_SZ" hold text, "BINARY" base64, "DWORD" a number 0..4294967295.
// A value may carry "locked": true; that counts only in an administrator's (system-wide) hive,
// where it keeps the user from changing the value.
// Keys are listed depth first, subkeys sorted without regard to case; a key that holds no
// values appears only when it has no subkeys either (its parents follow from its path).

#include <QByteArray>
#include <QString>

#include "platform/registry/registry_tree.h"

namespace platform::registry_detail {

QByteArray serializeHive(const RegKey& root, const QString& hiveName);

// Fills `root` (which must be empty) from `text`; false with a reason when the text is not a
// hive file. An empty root is a valid hive.
bool parseHive(const QByteArray& text, RegKey& root, QString* error);

}  // namespace platform::registry_detail
