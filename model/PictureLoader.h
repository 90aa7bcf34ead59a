// Pictures by web address for the views: fetched off the UI thread on the
// model's pool and kept for the run, one request per address however many
// ask at once. A failed fetch is not kept: the next ask tries again.
#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <functional>

namespace PictureLoader {

using Done = std::function<void(const QImage& picture)>;

// Calls done on receiver's thread with the picture at address (null when it
// could not be fetched or read), later, never from inside Load; not at all
// once receiver is gone.
void Load(const QString& address, QObject* receiver, Done done);

}  // namespace PictureLoader
