// Any page longer than its frame gets the scroll bar and its handler, not
// only the competitions page: the default brochure's pages moved around,
// loaded through the window's own code.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ui/null_platform.h"
#include "window/UnitInfoFile.h"
#include "window/embedded.h"

namespace {

using Json = nlohmann::ordered_json;

Json* find(Json& control, const std::string& name) {
    if (control.contains("name") && control["name"] == name) return &control;
    if (control.contains("children"))
        for (Json& child : control["children"])
            if (Json* found = find(child, name)) return found;
    return nullptr;
}

// The default brochure with the competitions' lines on the schedule page
// and the schedule's on the competitions page.
std::string swapped_pages() {
    Json doc = Json::parse(infofile::resource_text("InfofileForm.json"));
    Json* programa = find(doc["form"], "ProgramaScrollBox");
    Json* concursos = find(doc["form"], "ConcursosScrollBox");
    std::swap((*programa)["children"], (*concursos)["children"]);
    return doc.dump();
}

TEST(LongPages, TheLongPageScrollsWhereverItIs) {
    const std::string resource = swapped_pages();
    TInfofileForm form(nullptr, resource, infofile::resource_lookup);
    ui::NullPlatform platform;
    form.AttachPlatform(&platform);
    form.PaintAll();

    EXPECT_TRUE(form.Scrolls(form.ProgramaScrollBox));
    EXPECT_FALSE(form.Scrolls(form.ConcursosScrollBox));
    EXPECT_FALSE(form.ConcursosScrollBox->ScrollBar()->Visible());
    ui::TFlatScrollbar* bar = form.ProgramaScrollBox->ScrollBar();
    EXPECT_TRUE(bar->Visible());
    EXPECT_EQ(bar->ButtonColor(), 5485822) << "the bar takes the brochure's strip colour";

    auto* first = dynamic_cast<ui::TLabel*>(form.FindComponent("Label80"));
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->Parent(), form.ProgramaScrollBox);
    const int top = first->Top();

    form.ProgramaButtonClick(nullptr);
    form.FlatScrollBarScroll(bar, 10);
    EXPECT_EQ(first->Top(), top - 150);
    EXPECT_EQ(form.LastScrollPosition(form.ProgramaScrollBox), 10);
    EXPECT_EQ(form.LastScrollPosition(form.ConcursosScrollBox), 0);

    // The keyboard scrolls the page that shows, through its bar.
    int key = ui::keys::kEnd;
    form.FormKeyDown(nullptr, key, {});
    EXPECT_EQ(key, 0) << "the key was used";
    EXPECT_EQ(bar->Position(), 100);
    EXPECT_EQ(first->Top(), top - 1500);

    // A short page's own bar is gone, and keys leave it alone.
    form.ConcursosButtonClick(nullptr);
    key = ui::keys::kHome;
    form.FormKeyDown(nullptr, key, {});
    EXPECT_NE(key, 0);
    EXPECT_EQ(bar->Position(), 100);
}

}  // namespace
