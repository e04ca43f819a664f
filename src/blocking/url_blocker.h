#pragma once

// The URL blocker's shared state: the block list, the switch and the count of blocked requests.
// The engine asks about every request, possibly on a thread of its own, so the list and the
// switch each sit behind a reader/writer lock and the count is atomic; no lock is held while the
// list is matched or anyone else is called. The list in force is always kept in its sorted order.

#include <QString>
#include <QStringList>
#include <QUrl>

class TCVOptions;

// Replaces the block list with `lines`, kept in sorted order.
void SetUrlBlockList(const QStringList& lines);
// The same, with the sorting and indexing done on a worker thread; it returns at once. Until the
// list is ready every request (and every caller of UrlBlockList) waits for it, so nothing is
// answered from an older list. A list set meanwhile by SetUrlBlockList wins over this one.
void SetUrlBlockListInBackground(QStringList lines);
// Stops the builds of SetUrlBlockListInBackground and StartUrlBlocking and returns once each of
// their threads has ended: a build that has not begun reading and indexing gives up (the list in
// force stays), one under way finishes. Builds started afterwards run as before. The program's
// end calls it while everything a build reports to is still there.
void StopUrlBlockListBuilds();
// Lets tests see the waiting: while held, lists given to SetUrlBlockListInBackground are not
// built until released.
void HoldUrlBlockListBuildsForTesting(bool hold);
// A copy of the list in force, in its sorted order.
QStringList UrlBlockList();
void SetUrlBlockingOn(bool on);
bool UrlBlockingOn();
// Requests blocked since the count was last added to the stored total.
qint32 GetUrlsBlockedThisRun();

// The order of the block list: letter case ignored, equal entries kept in the order given.
void SortBlockList(QStringList& lines);

// "block.dat" in the data folder.
QString BlockFilePath(const TCVOptions* options = nullptr);
// The block file's lines. When the data folder has none yet, an older "block.dat" beside the
// program is moved there, or else the "DefData" copy is copied there, first. A block file that
// is there but cannot be read gives an empty list, is reported, sets `ok` to false and is left
// as it is.
QStringList LoadBlockFile(const TCVOptions* options = nullptr, bool* ok = nullptr);
// Writes the lines to the block file whole; false (and the old file kept) when that failed.
bool SaveBlockFile(const QStringList& lines, const TCVOptions* options = nullptr);

// The question the engine asks for every http and https request: true when the request is to
// be blocked. Blocked requests are counted. Safe on any thread.
bool BlockUrlRequest(const QString& address);

// Sets the switch from the stored "UseUrlBlocking".
void ApplyUrlBlocking(const TCVOptions* options = nullptr);
// Start-up: loads the block file into the list and applies the stored switch. The file is read
// and indexed on a worker thread (requests wait for it, as with SetUrlBlockListInBackground); a
// file that cannot be read gives an empty list and is reported on the program's own thread.
void StartUrlBlocking(const TCVOptions* options = nullptr);
// The program's start, before the main window exists: the block file is read and indexed from
// here on, beside everything else the start does. The next StartUrlBlocking (the window's) takes
// this build over instead of reading the file again.
void StartUrlBlockingEarly(const TCVOptions* options = nullptr);
// The stored total plus this run's blocks, as the block list dialog shows it.
qint32 UrlBlockTotal(const TCVOptions* options = nullptr);
// Adds this run's blocks to the stored "BlockCount" (at exit). The run's count starts again at
// 0, so calling it twice never counts a block twice.
void AddUrlsBlockedToStoredCount(TCVOptions* options = nullptr);

// Puts the blocker in front of every http and https request of the engine's pages (once the
// application object exists). Blocked images and other subresources get the clear dot.
void InstallEngineUrlBlocker();
