/*
 * Checks the footer's status line and buttons. statusLine shows download progress, then a message,
 * then the offline note, then a summary of the choice. The tests fake a running download by
 * setting the queue and counters directly, with no worker. They click the cancel, apply and close
 * buttons, and find each button's width by sweeping the pointer across the footer.
 */
#include "ui_fixture.h"

using namespace zvtest;

namespace {

class FooterTest : public UiTest {
protected:
    // In this session the apply button reads "layer 4".
    App& session() { return open(sessionRequest(4)); }
    std::string line(bool* isError = nullptr) {
        bool err = false;
        // statusLine reports through err whether the text is an error.
        std::string text = statusLine(*app, err);
        if (isError) *isError = err;
        return text;
    }
    // A download that no worker runs: the footer only looks at the queue and the counters.
    void downloading(std::vector<App::Job> jobs, uint64_t done, uint64_t total) {
        app->jobs.assign(jobs.begin(), jobs.end());
        app->downloading = true;
        app->shared->progressDone = done;
        app->shared->progressTotal = total;
    }
    // The x range over which the widget takes the pointer, along the footer's middle.
    std::pair<float, float> span(const char* label) {
        // A frame first, so the footer is laid out before the sweep.
        frame();
        const ImGuiID id = idIn("footer", {label});
        ImGuiWindow* w = child("footer");
        float lo = -1, hi = -1;
        if (!w) return {lo, hi};
        // The sweep moves one pixel at a time along the footer's vertical middle and records the
        // first and last x where the widget is hovered; it returns (-1, -1) if the widget is never
        // hovered.
        for (float x = w->Pos.x; x < w->Pos.x + w->Size.x; x += 1) {
            moveTo(ImVec2(x, w->Pos.y + w->Size.y / 2));
            if (GImGui->HoveredId != id) continue;
            if (lo < 0) lo = x;
            hi = x;
        }
        return {lo, hi};
    }
};

TEST_F(FooterTest, DownloadLineShowsTheTruncatedPercentage) {
    App& a = open();
    const struct {
        uint64_t done, total;
        const char* text;
    } cases[] = {{0, 0, "Downloading Paper\xE2\x80\xA6 0%"},
                 {999, 1000, "Downloading Paper\xE2\x80\xA6 99%"},
                 {1500, 1000, "Downloading Paper\xE2\x80\xA6 150%"}};
    a.status = "Grain downloaded.";  // hidden while a download runs
    for (const auto& c : cases) {
        downloading({{"paper", 0, false}}, c.done, c.total);
        EXPECT_EQ(line(), c.text);
    }
}

TEST_F(FooterTest, MissingNoteNeedsQueuedMissingTexturesAndTwoJobs) {
    App& a = open();
    a.spanish = true;
    a.missingQueued = 1;
    // The note needs missingQueued above zero and at least two jobs. The label names the first
    // job, and 10/20 gives 50%.
    downloading({{"dust", 1, false}, {"leak", 0, true}}, 10, 20);
    EXPECT_EQ(line(), "Descargando Dust\xE2\x80\xA6 50% (faltan en este efecto: 2)");
    downloading({{"dust", 1, false}}, 10, 20);
    EXPECT_EQ(line(), "Descargando Dust\xE2\x80\xA6 50%");
    a.missingQueued = 0;
    downloading({{"dust", 1, false}, {"leak", 0, true}}, 10, 20);
    EXPECT_EQ(line(), "Descargando Dust\xE2\x80\xA6 50%");
}

TEST_F(FooterTest, MessageThenOfflineNoteThenTheChoice) {
    App& a = open();
    a.selected = "grain";
    a.blend = 3;
    a.opacityPct = 62.5f;
    a.qualities["grain"] = 1;
    bool isError = true;
    // A blend of 3 reads as Overlay, quality 1 as 4K, and 62.5 rounds to 63%.
    EXPECT_EQ(line(&isError), "Grain \xC2\xB7 4K \xC2\xB7 Overlay 63%");
    EXPECT_FALSE(isError);

    a.offline = true;
    EXPECT_EQ(line(), "Offline: only downloaded textures can be applied.");

    a.status = "Grain: Can't write to disk. Is it full?";
    a.statusIsError = true;
    EXPECT_EQ(line(&isError), a.status);
    EXPECT_TRUE(isError);

    a.status.clear();
    a.offline = false;
    a.selected = "not_in_catalog";
    // A selection that is not in the catalogue leaves the line empty.
    EXPECT_EQ(line(), "");
}

// request.json need not keep the opacity within 0 to 1; its percent saturates in the choice line
// and the whole window still draws.
TEST_F(FooterTest, OpacityFarOutOfRangeSaturatesInTheChoiceLine) {
    // Percents past the int range saturate at its limits rather than overflowing.
    const std::pair<float, const char*> cases[] = {{-1e30f, "-2147483648%"}, {1e30f, "2147483647%"}};
    for (const auto& [opacity, shown] : cases) {
        Request r = sessionRequest(2);
        r.params.opacity = opacity;
        App& a = open(std::move(r));
        a.selected = "grain";
        EXPECT_EQ(line(), std::string("Grain \xC2\xB7 1080p \xC2\xB7 Screen ") + shown);
        // Drawing a full frame shows the extreme opacity does not stop the window from drawing.
        frame();
    }
}

TEST_F(FooterTest, CancelDownloadStopsTheApplyDownloadAndKeepsTheWindow) {
    App& a = session();
    a.selected = "dust";
    downloading({{"dust", 0, true}}, 0, 100);
    const ImVec2 button = find("footer", {"Cancel download"}, true);
    ASSERT_TRUE(found(button));
    click(button);
    // The third job field is true here, so Cancel raises the shared cancel flag and the window
    // stays open.
    EXPECT_TRUE(a.shared->cancel.load());
    EXPECT_EQ(a.state, 0);
}

TEST_F(FooterTest, CancelWhileAMissingTextureDownloadsQuits) {
    App& a = session();
    downloading({{"dust", 0, false}}, 0, 100);
    const ImVec2 button = find("footer", {"Cancel"}, true);
    ASSERT_TRUE(found(button));
    click(button);
    // Without that flag on the job, Cancel quits and writes no result.json.
    EXPECT_FALSE(a.shared->cancel.load());
    EXPECT_EQ(a.state, 1);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(a.request.dir) / "result.json"));
}

TEST_F(FooterTest, ApplyButtonAppliesACachedSelection) {
    App& a = session();
    a.selected = "leak";
    a.cached.insert({"leak", 0});
    const ImVec2 button = find("footer", {"Apply to layer 4##apply"}, true);
    ASSERT_TRUE(found(button));
    click(button);
    EXPECT_EQ(a.state, 1);
    EXPECT_NE(readText(std::filesystem::path(a.request.dir) / "result.json").find("\"leak\""), std::string::npos);
}

// A label cut short ("Cancel downloa") is worse than a wider button.
TEST_F(FooterTest, ButtonsAreAsWideAsTheirLabelsInBothLanguages) {
    enum Situation { ApplyDownloadRunning, Cached, NotCached, StandAlone };
    const struct {
        Situation situation;
        bool spanish;
        const char* left;
        const char* apply;  // a disabled button takes no pointer: not measured
    } cases[] = {
        {ApplyDownloadRunning, false, "Cancel download", nullptr},
        {ApplyDownloadRunning, true, "Cancelar", nullptr},
        {Cached, false, "Cancel", "Apply to layer 4##apply"},
        {Cached, true, "Cancelar", "Aplicar a capa 4##apply"},
        {NotCached, false, "Cancel", "Download and apply##apply"},
        {NotCached, true, "Cancelar", "Descargar y aplicar##apply"},
        {StandAlone, false, "Close", nullptr},
        {StandAlone, true, "Cerrar", nullptr},
    };
    // The frame padding counts on both sides of the label.
    const float pad = 2 * ImGui::GetStyle().FramePadding.x;
    for (const auto& c : cases) {
        App& a = c.situation == StandAlone ? open() : session();
        a.spanish = c.spanish;
        a.selected = "dust";
        if (c.situation == Cached) a.cached.insert({"dust", 0});
        if (c.situation == ApplyDownloadRunning) downloading({{"dust", 0, true}}, 0, 100);
        frame();
        ImGuiWindow* footer = child("footer");
        ASSERT_NE(footer, nullptr);
        // Buttons must end at least 12 pixels inside the footer's right edge.
        const float rightEdge = footer->Pos.x + footer->Size.x - 12;
        float next = 0;  // where the left button must end for the apply button to follow it
        for (const char* label : {c.left, c.apply}) {
            if (!label) continue;
            const auto [lo, hi] = span(label);
            ASSERT_GE(lo, 0) << label;
            EXPECT_GE(hi - lo + 1, ImGui::CalcTextSize(label, nullptr, true).x + pad) << label;
            EXPECT_LE(hi, rightEdge) << label;
            // The left button must start after 0 and the apply button after the left one ends, so
            // they neither overlap nor swap order.
            EXPECT_GT(lo, next) << label;
            next = hi;
        }
    }
}

TEST_F(FooterTest, StandAloneHasOnlyClose) {
    App& a = open();
    a.selected = "leak";
    // The standalone footer has no apply button at all.
    EXPECT_FALSE(found(find("footer", {"Apply to layer 0##apply"}, true)));
    const ImVec2 button = find("footer", {"Close"}, true);
    ASSERT_TRUE(found(button));
    click(button);
    EXPECT_EQ(a.state, 1);
}

}  // namespace
