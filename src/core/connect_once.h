#pragma once

#include <QObject>
#include <QString>

#include <utility>

// Wiring that runs again whenever the bars are rebuilt must reach each new action or menu once
// and leave the ones it reached before alone: the sender is marked with the property `tag`
// (one tag per kind of wiring, so different owners may each connect the same sender).

// Connects `signal` of `sender` to `slot`, run in `receiver`, unless `tag` marks the sender as
// connected already. False when nothing was connected.
template <typename Sender, typename Signal, typename Receiver, typename Slot>
bool ConnectOnce(Sender* sender, const char* tag, Signal signal, Receiver* receiver, Slot&& slot) {
    if (!sender || sender->property(tag).toBool()) return false;
    sender->setProperty(tag, true);
    QObject::connect(sender, signal, receiver, std::forward<Slot>(slot));
    return true;
}

// ConnectOnce for every object of type T named `name` below `root`.
template <typename T, typename Signal, typename Receiver, typename Slot>
void ConnectEachOnce(const QObject* root, const char* name, const char* tag, Signal signal,
                     Receiver* receiver, const Slot& slot) {
    for (T* sender : root->findChildren<T*>(QString::fromLatin1(name)))
        ConnectOnce(sender, tag, signal, receiver, slot);
}
