// zorvelExplorer: reads the session request, opens the window and runs the UI until it quits.

#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <GLFW/glfw3.h>
#include <imgui/backends/imgui_impl_glfw.h>
#include <imgui/backends/imgui_impl_opengl3.h>

#include "api/http.h"
#include "app/app.h"
#include "app/look.h"
#include "frame_pacing.h"
#include "gl_textures.h"
#include "input_queue.h"

namespace {

constexpr int kStatusBadRequest = 2;
constexpr int kStatusNoGpu = 3;
constexpr const char* kFontDir = "/usr/share/fonts/truetype/liberation/";

App* gApp = nullptr;
GLFWwindow* gWindow = nullptr;
InputQueue gInput;

// Ends at once: worker threads may be mid-download, and nothing they hold needs saving.
[[noreturn]] void quit() {
    if (gWindow) glfwHideWindow(gWindow);
    _exit(0);
}

int noGpu() {
    std::fputs("zorvel: Metal is not available.\n", stderr);
    return kStatusNoGpu;
}

// Test hook: ZORVEL_EXPLORER_FRAMES=N quits after N frames, so a test can run the real window.
long frameLimit() {
    const char* v = std::getenv("ZORVEL_EXPLORER_FRAMES");
    return v ? std::max(0L, std::strtol(v, nullptr, 10)) : 0;
}

void centreWindow(GLFWwindow* window, int w, int h) {
    int x = 0, y = 0, aw = 0, ah = 0;
    if (GLFWmonitor* monitor = glfwGetPrimaryMonitor()) glfwGetMonitorWorkarea(monitor, &x, &y, &aw, &ah);
    if (aw <= 0 || ah <= 0) return;
    glfwSetWindowPos(window, x + (aw - w) / 2, y + (ah - h) / 2);
}

// These replace the backend's own: it writes Dear ImGui's key and button state as events come,
// so a press and release within one frame cancel out. Focus and pointer enter/leave stay its own.
void queueInput(GLFWwindow* window) {
    glfwSetKeyCallback(window, [](GLFWwindow*, int key, int, int action, int) {
        if (action != GLFW_REPEAT) gInput.events.push_back({InputEvent::Key, key, action == GLFW_PRESS, {}});
    });
    glfwSetCharCallback(window, [](GLFWwindow*, unsigned c) {
        gInput.events.push_back({InputEvent::Char, static_cast<int>(c), false, {}});
    });
    glfwSetMouseButtonCallback(window, [](GLFWwindow*, int button, int action, int) {
        gInput.events.push_back({InputEvent::Button, button, action == GLFW_PRESS, {}});
    });
    glfwSetCursorPosCallback(window, [](GLFWwindow*, double x, double y) {
        gInput.events.push_back({InputEvent::Pointer, 0, false, ImVec2(float(x), float(y))});
    });
    glfwSetScrollCallback(window, [](GLFWwindow*, double x, double y) {
        gInput.events.push_back({InputEvent::Scroll, 0, false, ImVec2(float(x), float(y))});
    });
}

void frame(GLFWwindow* window) {
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    // The backend has just read the pointer and buttons as they are now; the queue hands over what
    // happened in order instead, and only the backend knows when the pointer has left the window.
    ImGuiIO& io = ImGui::GetIO();
    const bool pointerAway = !ImGui::IsMousePosValid(&io.MousePos);
    applyInput(gInput, io);
    if (pointerAway) io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
    ImGui::NewFrame();
    gApp->draw();
    ImGui::Render();
    int fw = 0, fh = 0;
    glfwGetFramebufferSize(window, &fw, &fh);
    glViewport(0, 0, fw, fh);
    glClearColor(0.114f, 0.114f, 0.125f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    glfwSwapBuffers(window);
}

}  // namespace

int main(int argc, char** argv) {
    Request request;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--session") == 0 && i + 1 < argc) {
            if (!readRequest(argv[++i], request)) return kStatusBadRequest;
        }
    }
    const bool session = !request.dir.empty();

    if (!glfwInit()) return noGpu();
    int w = 1240, h = 740;
    if (GLFWmonitor* monitor = glfwGetPrimaryMonitor()) {
        int x, y, aw = 0, ah = 0;
        glfwGetMonitorWorkarea(monitor, &x, &y, &aw, &ah);
        if (aw > 0 && ah > 0) {
            w = std::min(aw, w);
            h = std::min(ah, h);
        }
    }
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_TRUE);
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    // The plug-in's host waits on us: stay above it.
    glfwWindowHint(GLFW_FLOATING, session ? GLFW_TRUE : GLFW_FALSE);
    gWindow = glfwCreateWindow(w, h, "zorvel", nullptr, nullptr);
    if (!gWindow) return noGpu();
    glfwSetWindowSizeLimits(gWindow, std::min(980, w), std::min(600, h), GLFW_DONT_CARE, GLFW_DONT_CARE);
    centreWindow(gWindow, w, h);
    glfwMakeContextCurrent(gWindow);
    glfwSwapInterval(1);

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;
    ImGui::StyleColorsDark();
    applyStyle(ImGui::GetStyle());
    const Fonts fonts = loadFonts(std::string(kFontDir) + "LiberationSans-Regular.ttf",
                                  std::string(kFontDir) + "LiberationSans-Bold.ttf");
    if (!ImGui_ImplGlfw_InitForOpenGL(gWindow, true) || !ImGui_ImplOpenGL3_Init("#version 330 core")) {
        return noGpu();
    }
    queueInput(gWindow);

    httpInit();
    Platform platform;
    platform.createTexture = createTexture;
    platform.updateTexture = updateTexture;
    platform.boldFont = fonts.bold;
    platform.titleFont = fonts.title;
    gApp = new App(std::move(request), std::move(platform));

    glfwShowWindow(gWindow);
    glfwFocusWindow(gWindow);
    const long limit = frameLimit();
    FramePacer pacer;
    for (long n = 1;; ++n) {
        glfwPollEvents();
        if (glfwWindowShouldClose(gWindow)) quit();
        frame(gWindow);
        if (gApp->state == 1 || n == limit) quit();
        std::this_thread::sleep_until(paceFrame(pacer, FrameClock::now()));
    }
}
