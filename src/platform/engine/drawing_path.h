#pragma once

// How the engine's pages are drawn. Where OpenGL runs in software (a virtual display, a virtual
// machine, a remote desktop), the engine's GPU process and OpenGL-drawn views only cost start-up
// time and a framebuffer per tab: the pages are composited in software and drawn by Qt Quick's
// software backend instead. Where a real GPU drives the display, the engine keeps using it.

#include <QString>

#include <optional>

namespace platform {

enum class DrawingPath { Gpu, Software };

// What the settings ask for: the program's own choice, or one of the paths forced.
enum class DrawingChoice { Automatic, Gpu, Software };

// "gpu" and "software" (any case, spaces ignored) force a path; anything else is automatic.
DrawingChoice DrawingChoiceFromText(const QString& text);

// Whether an OpenGL renderer name is a software rasteriser (llvmpipe, softpipe, swrast,
// SwiftShader, ...).
bool IsSoftwareRenderer(const QString& renderer);

// The path for `choice`. `renderer` is the name OpenGL gives for the display, or nothing when
// OpenGL is missing; `gpuSwitchedOff` says the engine was already told to leave the GPU alone
// (its "--disable-gpu" switch given by the user), which always means software.
DrawingPath ChooseDrawingPath(DrawingChoice choice, const std::optional<QString>& renderer,
                              bool gpuSwitchedOff);

// The OpenGL renderer of the display the application runs on, asked once; nothing when no
// OpenGL context can be made current. Needs the application object.
std::optional<QString> DisplayRenderer();

// Chooses the path for `choice` and sets the engine and Qt Quick up for it. Call after the
// application object exists and before the engine's first page or profile is made.
DrawingPath ApplyDrawingPath(DrawingChoice choice);

// The path applied, and a line for people ("software (llvmpipe ...)", "GPU (...)").
DrawingPath CurrentDrawingPath();
QString DrawingPathDescription();

}  // namespace platform
