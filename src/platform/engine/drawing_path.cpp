/*
 * Decides whether the engine's pages are drawn by the GPU or in software, and puts the decision
 * into effect through environment variables. The settings text becomes a choice, OpenGL is probed
 * only if that choice leaves the matter open, and a pure function combines the answers into a
 * path. The result is kept in one process-wide record that the query functions read; until a path
 * is applied, it says GPU with an empty description.
 */
#include "platform/engine/drawing_path.h"

#include <QByteArray>
#include <QList>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QtGlobal>

namespace platform {

namespace {

constexpr QByteArrayView kDisableGpu = "--disable-gpu";

struct Applied {
    DrawingPath path = DrawingPath::Gpu;
    QString description;
};

Applied& applied() {
    static Applied state;
    return state;
}

// Compares whole space-separated words, so "--disable-gpu-compositing" does not count as
// "--disable-gpu".
bool EngineFlagGiven(QByteArrayView flag) {
    const QList<QByteArray> given = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").split(' ');
    return given.contains(flag.toByteArray());
}

// Appends to what is already in the variable, so flags set by the user survive: "--a" becomes "--a
// --disable-gpu".
void AddEngineFlag(QByteArrayView flag) {
    if (EngineFlagGiven(flag)) return;
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.isEmpty()) flags += ' ';
    flags += flag;
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
}

}  // namespace

DrawingChoice DrawingChoiceFromText(const QString& text) {
    // Tabs and line breaks first become spaces, then all spaces go, so " Soft Ware " reads as
    // "software".
    const QString word = text.simplified().remove(u' ').toLower();
    if (word == QLatin1String("gpu")) return DrawingChoice::Gpu;
    if (word == QLatin1String("software")) return DrawingChoice::Software;
    return DrawingChoice::Automatic;
}

bool IsSoftwareRenderer(const QString& renderer) {
    static const char* const kSoftware[] = {
        "llvmpipe", "softpipe", "swrast", "swiftshader", "software rasterizer", "lavapipe"};
    // Renderer names carry extra details, so a lower-case substring match is used: "llvmpipe
    // (LLVM, 256 bits)" matches "llvmpipe".
    const QString name = renderer.toLower();
    for (const char* word : kSoftware)
        if (name.contains(QLatin1String(word))) return true;
    return false;
}

DrawingPath ChooseDrawingPath(DrawingChoice choice, const std::optional<QString>& renderer,
                              bool gpuSwitchedOff) {
    // The order of the tests sets the precedence: a switched-off GPU beats even a forced Gpu
    // choice, and the renderer counts only for Automatic, where a missing or blank name means
    // software.
    if (gpuSwitchedOff || choice == DrawingChoice::Software) return DrawingPath::Software;
    if (choice == DrawingChoice::Gpu) return DrawingPath::Gpu;
    if (!renderer || renderer->trimmed().isEmpty() || IsSoftwareRenderer(*renderer))
        return DrawingPath::Software;
    return DrawingPath::Gpu;
}

std::optional<QString> DisplayRenderer() {
    QOpenGLContext context;
    if (QOpenGLContext* shared = QOpenGLContext::globalShareContext())
        context.setFormat(shared->format());
    if (!context.create()) return std::nullopt;
    QOffscreenSurface surface;
    // The surface takes the format the context really got, since the two must be compatible for
    // makeCurrent() to succeed.
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface)) return std::nullopt;
    // glGetString() needs the current context and may return null; the text is copied into a
    // QString before the context is released.
    const auto* name = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    QString renderer = name ? QString::fromLatin1(name) : QString();
    context.doneCurrent();
    if (renderer.isEmpty()) return std::nullopt;
    return renderer;
}

DrawingPath ApplyDrawingPath(DrawingChoice choice) {
    // Read before the flag is added below, so the description names the user's switch and not this
    // function's own. A repeated call after a software result would find the flag and stay with
    // software.
    const bool gpuSwitchedOff = EngineFlagGiven(kDisableGpu);
    // Only the automatic choice needs to know the renderer.
    std::optional<QString> renderer;
    const bool probe = choice == DrawingChoice::Automatic && !gpuSwitchedOff;
    if (probe) renderer = DisplayRenderer();
    const DrawingPath path = ChooseDrawingPath(choice, renderer, gpuSwitchedOff);

    // The cases follow the precedence in ChooseDrawingPath(). The last one is reached only after a
    // successful probe, so the renderer can be dereferenced.
    QString why;
    if (gpuSwitchedOff)
        why = QStringLiteral("the engine's GPU use is switched off");
    else if (choice != DrawingChoice::Automatic)
        why = QStringLiteral("set in the settings");
    else if (!renderer)
        why = QStringLiteral("no OpenGL");
    else
        why = *renderer;
    applied() = {
        path, (path == DrawingPath::Software ? QStringLiteral("software") : QStringLiteral("GPU")) +
                  QStringLiteral(" (") + why + QStringLiteral(")")};

    if (path == DrawingPath::Software) {
        AddEngineFlag(kDisableGpu);
        // With the engine's GPU use switched off its pages are composited in software, and the
        // widgets that show them draw best in software too: drawing with OpenGL, each keeps a
        // framebuffer the size of the page for every tab ever shown.
        if (!qEnvironmentVariableIsSet("QT_QUICK_BACKEND") &&
            !qEnvironmentVariableIsSet("QSG_RHI_BACKEND"))
            qputenv("QT_QUICK_BACKEND", "software");
    }
    return path;
}

DrawingPath CurrentDrawingPath() {
    return applied().path;
}

QString DrawingPathDescription() {
    return applied().description;
}

}  // namespace platform
