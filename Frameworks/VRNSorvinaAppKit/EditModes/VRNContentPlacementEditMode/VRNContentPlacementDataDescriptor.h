#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

// One item of raw data for the content placement mode: the data, its type
// identifier and, optionally, where it came from.
struct VRNContentPlacementDataDescriptor
{
    QByteArray data;
    QString dataUTI;
    QUrl sourceURL;
};
