// The window's capture to a vector PDF of its own size, under Matchs/.
#pragma once

#include <QDateTime>
#include <QString>

#include "MainModel.h"

class QWidget;

namespace WindowCapture {

// The capture file for a local time: "Matchs/yyyy-MM-dd-hh：mm：ss.pdf"
// (12-hour clock), with " (2)", " (3)", ... before ".pdf" while the
// name is taken.
QString CaptureFileName(const QDateTime& localTime);
// Writes window as a vector PDF of its size into file; false on failure.
bool RenderToPdf(QWidget* window, const QString& file);
// The model's capture service: a new file under Matchs/ for now.
CaptureOutcome Capture(QObject* window);

}  // namespace WindowCapture
