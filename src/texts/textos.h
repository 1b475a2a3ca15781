#pragma once

#include <QHash>
#include <QString>

// Every text the windows show, by language code and key.
extern const QHash<QString, QHash<QString, QString>> TEXTOS;
