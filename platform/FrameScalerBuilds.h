#pragma once

#include <QSize>
#include <QString>

#include <memory>

// The frame scaler's conversion to RGB is compiled once for each vector set and the program
// runs the widest the processor has. These reach each build on purpose, so that every one is
// tested, not only the one the testing machine would pick; nothing else should need them.
namespace platform {

class FrameScaler;

enum class VectorBuild { Avx512, Avx2, Base };

// What the processor lacks to run build; empty when it runs it.
QString MissingFor(VectorBuild build);

// A scaler whose rows take build's conversion (one the processor runs), with no shared cache.
std::unique_ptr<FrameScaler> ScalerOfBuild(QSize size, VectorBuild build);

} // namespace platform
