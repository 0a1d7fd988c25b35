#pragma once

#include <QDir>

// Writes the PNGs of the own controls (a sample window with each of them).
bool capturarControles(const QDir& carpeta);
