#pragma once
// Drives App::draw headless: a Dear ImGui context without a backend, synthetic mouse and keys.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#define IMGUI_DEFINE_MATH_OPERATORS
#include <imgui/imgui_internal.h>

#include "app/look.h"
#include "app_fixture.h"

namespace zvtest {

// Native key codes as the GLFW backend maps them.
enum Key { kEscape = 256, kEnter = 257, kRight = 262, kLeft = 263, kDown = 264, kUp = 265 };

// A Dear ImGui context with the explorer's style and fonts and the GLFW key map.
struct Gui {
    Gui() {
        ctx = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(1240, 740);
        io.DeltaTime = 1.0f / 60.0f;
        io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
        const std::pair<ImGuiKey, int> keys[] = {{ImGuiKey_Escape, kEscape}, {ImGuiKey_Enter, kEnter},
                                                 {ImGuiKey_RightArrow, kRight}, {ImGuiKey_LeftArrow, kLeft},
                                                 {ImGuiKey_DownArrow, kDown},   {ImGuiKey_UpArrow, kUp}};
        for (const auto& [key, code] : keys) io.KeyMap[key] = code;
        ImGui::StyleColorsDark();
        applyStyle(ImGui::GetStyle());
        const std::string dir = "/usr/share/fonts/truetype/liberation/";
        fonts = loadFonts(dir + "LiberationSans-Regular.ttf", dir + "LiberationSans-Bold.ttf");
        unsigned char* px;
        int w, h;
        io.Fonts->GetTexDataAsRGBA32(&px, &w, &h);
    }
    ~Gui() { ImGui::DestroyContext(ctx); }
    Gui(const Gui&) = delete;
    Gui& operator=(const Gui&) = delete;

    ImGuiContext* ctx = nullptr;
    Fonts fonts;
};

class UiTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        ui.bold = gui.fonts.bold;
    }

    struct UiPlatform : FakePlatform {
        ImFont* bold = nullptr;
        Platform make() {
            Platform p = FakePlatform::make();
            p.boldFont = bold;
            return p;
        }
    };

    // The App on the fixture server's catalogue, with its thumbnails in; a session when dir is set.
    App& open(Request r = {}) {
        app = std::make_unique<App>(std::move(r), ui.make());
        EXPECT_TRUE(settle(*app));
        EXPECT_TRUE(app->loaded);
        return *app;
    }

    // A request with a session folder of its own, so that applying writes result.json there.
    Request sessionRequest(int32_t layer = 0) {
        Request r;
        r.dir = (home.path() / "session").string();
        std::filesystem::create_directories(r.dir);
        r.layer = layer;
        return r;
    }

    void frame() {
        ImGui::NewFrame();
        app->draw();
        ImGui::Render();
    }
    void press(int key) {
        ImGui::GetIO().KeysDown[key] = true;
        frame();
        ImGui::GetIO().KeysDown[key] = false;
        frame();
    }
    void type(unsigned c) {
        ImGui::GetIO().AddInputCharacter(c);
        frame();
    }
    void moveTo(ImVec2 pos) {
        ImGui::GetIO().MousePos = pos;
        frame();
    }
    void click(ImVec2 pos) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = pos;
        io.MouseDown[0] = true;
        frame();
        io.MouseDown[0] = false;
        frame();
    }

    // The window of that name, or the child window whose name ends in "/<name>_<id>".
    static ImGuiWindow* child(const char* name) {
        if (ImGuiWindow* w = ImGui::FindWindowByName(name)) return w;
        const std::string part = std::string("/") + name + "_";
        for (ImGuiWindow* w : GImGui->Windows) {
            const std::string n = w->Name;
            if (n.find(part) != std::string::npos && n.find('/', n.find(part) + 1) == std::string::npos) return w;
        }
        return nullptr;
    }
    // One step of an id path: a label, or a number as PushID(int) takes it.
    struct IdPart {
        IdPart(const char* text) : label(text) {}
        IdPart(int n) : number(n) {}
        const char* label = nullptr;
        int number = 0;
    };
    // The id of a widget submitted in that window, inside the given id scopes.
    static ImGuiID idIn(const char* window, std::initializer_list<IdPart> path) {
        ImGuiWindow* w = child(window);
        if (!w) return 0;
        ImGuiID id = w->ID;
        for (const IdPart& part : path)
            id = part.label ? ImHashStr(part.label, 0, id) : ImHashData(&part.number, sizeof part.number, id);
        return id;
    }
    // The id scope of the first card of that texture id: its place in the catalogue.
    int cardOf(const std::string& id) const {
        for (size_t i = 0; i < app->catalog.size(); ++i)
            if (app->catalog[i].id == id) return static_cast<int>(i);
        return -1;
    }
    // The id scope of the category row that selects key: 1 on from All, which is 0 and takes any
    // key without a row of its own ("*").
    int categoryRow(const std::string& key) const {
        for (size_t i = 0; i < app->categories.size(); ++i)
            if (app->categories[i].first == key) return static_cast<int>(i) + 1;
        return 0;
    }
    // The points, 3 apart, of the line down (or across) the window's middle, or at that offset.
    static std::vector<ImVec2> line(ImGuiWindow* w, bool across, float at) {
        std::vector<ImVec2> points;
        const ImVec2 min = w->Pos, max = w->Pos + w->Size;
        for (float t = 0; t < (across ? w->Size.x : w->Size.y); t += 3) {
            points.push_back(across ? ImVec2(min.x + t, at < 0 ? (min.y + max.y) / 2 : min.y + at)
                                    : ImVec2(at < 0 ? (min.x + max.x) / 2 : min.x + at, min.y + t));
        }
        return points;
    }
    // Moves the mouse along the line until the widget is hovered.
    ImVec2 find(const char* window, std::initializer_list<IdPart> path, bool across = false, float at = -1) {
        frame();
        const ImGuiID id = idIn(window, path);
        ImGuiWindow* w = child(window);
        if (!w || id == 0) return ImVec2(-1, -1);
        for (const ImVec2& pos : line(w, across, at)) {
            moveTo(pos);
            if (GImGui->HoveredId == id) return pos;
        }
        return ImVec2(-1, -1);
    }
    // Moves the mouse along the line and gives, in order, the middle of each stretch that one
    // widget holds: widgets found by where they are, whatever ids they have.
    std::vector<ImVec2> widgetsAlong(const char* window, bool across = false, float at = -1) {
        frame();
        std::vector<ImVec2> middles;
        ImGuiWindow* w = child(window);
        if (!w) return middles;
        ImGuiID held = 0;
        ImVec2 start, end;
        const auto close = [&] {
            if (held != 0) middles.push_back((start + end) * 0.5f);
        };
        for (const ImVec2& pos : line(w, across, at)) {
            moveTo(pos);
            if (GImGui->HoveredId != held) {
                close();
                held = GImGui->HoveredId;
                start = pos;
            }
            end = pos;
        }
        close();
        return middles;
    }

    Gui gui;
    UiPlatform ui;
};

inline bool found(ImVec2 p) { return p.x >= 0; }

}  // namespace zvtest
