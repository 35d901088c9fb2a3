// The four pages' text lines: what each page shows and where.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>

#include "support/image_io.h"
#include "support/window_fixture.h"
#include "window/embedded.h"

namespace {

using testing_support::WindowFixture;

// Reads the pages in two ways: as label objects, whose text, place and style can be checked while
// the page is hidden, and as pixels cut from a painted frame, for which the page has to be
// showing. The tests that only measure or read labels therefore click nothing, while the picture
// test opens each page through its button first.
class Pages : public WindowFixture {
protected:
    // Only direct children that are labels are returned, in the order the page holds them; other
    // controls fail the cast and are skipped.
    std::vector<ui::TLabel*> labels_of(ui::TFlatScrollBox* page) {
        std::vector<ui::TLabel*> out;
        for (const auto& c : page->Controls())
            if (auto* l = dynamic_cast<ui::TLabel*>(c.get())) out.push_back(l);
        return out;
    }
    ui::Pixels page_picture(ui::TFlatScrollBox* page) {
        return testing_support::crop(frame(), page->FormRect());
    }
};

// The controls are named by pointers to members because the table is built before any form exists.
// Each test applies them to its own form, as in (*form).*pc.page.
struct PageCase {
    const char* name;
    ui::TFlatScrollBox* TInfofileForm::*page;
    ui::TFlatButton* TInfofileForm::*button;
    std::size_t labels;
};

const PageCase kPages[] = {
    {"programa", &TInfofileForm::ProgramaScrollBox, &TInfofileForm::ProgramaButton, 40},
    {"localizacion", &TInfofileForm::LocalizacionScrollBox, &TInfofileForm::LocalizacionButton, 23},
    {"quetraer", &TInfofileForm::QueTraerScrollBox, &TInfofileForm::QueTraerButton, 13},
    {"concursos", &TInfofileForm::ConcursosScrollBox, &TInfofileForm::ConcursosButton, 24 + 73},
};

// The reference pictures were made by this code: they only tell that a page's
// look changed. What judges it right are the other tests here (each line's
// text, place and style, and where the frame cuts it).
TEST_F(Pages, EachPageAsFirstShownMatchesItsReference) {
    for (const PageCase& pc : kPages) {
        SCOPED_TRACE(pc.name);
        click(centre((*form).*pc.button));
        move(5, 600);  // away from the buttons, so no button is lit and no hint shows
        EXPECT_EQ(labels_of((*form).*pc.page).size(), pc.labels);
        // The comparison returns a message, so an empty string means a match. The reference for
        // the first row is named "page-programa".
        EXPECT_EQ(testing_support::compare_with_reference(page_picture((*form).*pc.page), std::string("page-") + pc.name), "");
    }
}

TEST_F(Pages, StaticPagesFitTheirFrameAndCompetitionLinesEndLeftOfTheBar) {
    for (const PageCase& pc : kPages) {
        ui::TFlatScrollBox* page = (*form).*pc.page;
        // The scrolling page gets a tighter right limit, since its lines must end before x 527
        // where the bar is, and no bottom limit, since its lines run on below the frame. The other
        // three must fit in 544 x 423 whole.
        const bool scrolls = page == form->ConcursosScrollBox;
        for (ui::TLabel* l : labels_of(page)) {
            SCOPED_TRACE(l->Name());
            EXPECT_GE(l->Left(), 0);
            EXPECT_GE(l->Top(), 0);
            if (scrolls) {
                EXPECT_LT(l->Left() + l->Width(), 527) << l->Caption();
            } else {
                EXPECT_LE(l->Left() + l->Width(), 544) << l->Caption();
                EXPECT_LE(l->Top() + l->Height(), 423) << l->Caption();
            }
        }
    }
}

TEST_F(Pages, LongestRegularLineMeasuresAsTheClassicFontDoes) {
    // The widest plain line of the three fixed pages, measured with the
    // 8-point bitmap face: a different face or spacing would change it.
    int widest = 0;
    for (auto* page : {form->ProgramaScrollBox, form->LocalizacionScrollBox, form->QueTraerScrollBox})
        for (ui::TLabel* l : labels_of(page))
            if (l->Font().Style == 0) widest = std::max(widest, l->Left() + l->Width());
    // The right edge of the widest line: 8 pixels of left margin plus a measured width of 527, so
    // 535. Bold, italic and underlined lines are left out above because their widths differ.
    EXPECT_EQ(widest, 8 + 527);
}

TEST_F(Pages, LinesThroughTheControlTree) {
    struct Line {
        const char* label;
        int left, top;
        unsigned style;
        const char* text;
    };
    const Line lines[] = {
        {"Label1", 8, 8, ui::fsBold, "Jueves, 4 de Abril "},
        {"Label8", 8, 24, 0, "14:00  Apertura de puertas"},
        {"Label20", 56, 232, 0, "- Módulos"},
        {"Label77", 16, 376, ui::fsItalic, "el sabado como el domingo. "},
        {"Label25", 264, 112, ui::fsBold, ""},
        {"Label80", 8, 16, ui::fsBold | ui::fsUnderline, "Demoscene"},
        {"Label97", 8, 448, ui::fsBold, "Demos"},
        {"Label176", 8, 1856, 0, "Las caracteristicas tecnicas del ordenador de la competicion aun estan por determinar."},
    };
    // Lines are looked up by name through the whole form, whatever page they are on. Captions are
    // compared exactly, including the trailing spaces in some of them, and one label is expected
    // to be empty.
    for (const Line& l : lines) {
        SCOPED_TRACE(l.label);
        auto* label = dynamic_cast<ui::TLabel*>(form->FindComponent(l.label));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->Caption(), l.text);
        EXPECT_EQ(label->Left(), l.left);
        EXPECT_EQ(label->Top(), l.top);
        EXPECT_EQ(label->Font().Style, l.style);
        EXPECT_EQ(label->Font().Name, "MS Sans Serif");
        EXPECT_TRUE(label->Transparent());
    }
}

TEST_F(Pages, LocationFirstLineIsOneSentenceFromSevenPieces) {
    const char* pieces[] = {"Label26", "Label27", "Label28", "Label29", "Label33", "Label36", "Label43"};
    std::string sentence;
    int bold = 0;
    // Starts below zero so that a first piece at the left edge would still count as further right.
    int previous_left = -1;
    for (const char* name : pieces) {
        auto* l = dynamic_cast<ui::TLabel*>(form->FindComponent(name));
        ASSERT_NE(l, nullptr) << name;
        EXPECT_EQ(l->Top(), 16) << name;
        EXPECT_GT(l->Left(), previous_left) << name;
        previous_left = l->Left();
        bold += (l->Font().Style & ui::fsBold) != 0;
        // Nothing is put between the pieces, so the spaces of the sentence, doubled ones included,
        // come from the captions themselves.
        sentence += l->Caption();
    }
    EXPECT_EQ(bold, 3);
    EXPECT_EQ(sentence, "La Kelvora Party III se celebrará en el  Polideportivo de Zarteko  , en  Kelvora (Aldoria)  .");
}

TEST_F(Pages, RuleLinesFollowTheirDataAndNoPlaceholderRemains) {
    // The brochure's rule lines, kept apart from the window's resource so
    // that each checks the other.
    std::ifstream file(RULE_LINES_FILE);
    // Stops here with the path in the message when the file cannot be opened, instead of going on
    // to a parse error.
    ASSERT_TRUE(file) << RULE_LINES_FILE;
    const auto doc = nlohmann::json::parse(file);
    int previous_top = 376;  // the last line laid out in the resource
    for (const auto& row : doc.at("rules")) {
        const std::string name = row.at("label").get<std::string>();
        SCOPED_TRACE(name);
        auto* l = dynamic_cast<ui::TLabel*>(form->FindComponent(name));
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->Parent(), form->ConcursosScrollBox);
        EXPECT_EQ(l->Caption(), row.at("text").get<std::string>());
        EXPECT_EQ(l->Left(), 8);
        EXPECT_EQ(l->Top(), row.at("top").get<int>());
        // The comparison is strict, so two rules at the same height fail as well as rules out of
        // order.
        EXPECT_GT(l->Top(), previous_top) << "rule lines run top to bottom";
        previous_top = l->Top();
        EXPECT_EQ(l->Font().Style, row.at("heading").get<bool>() ? ui::fsBold : 0u);
    }
    // The loop must have ended on the last rule. An empty list would leave 376 here, and a list
    // cut short would leave a smaller top than 1856.
    EXPECT_EQ(previous_top, 1856);
    // A placeholder is a label whose caption is still its own name. All labels of the page are
    // checked, not only those listed in the file.
    for (const auto& c : form->ConcursosScrollBox->Controls())
        if (auto* l = dynamic_cast<ui::TLabel*>(c.get())) {
            EXPECT_NE(l->Caption(), l->Name()) << "placeholder left";
        }
}

TEST_F(Pages, CompetitionPageCutsTheLineAt416AtTheFrameEdge) {
    click(centre(form->ConcursosButton));
    move(5, 600);
    auto* cut = dynamic_cast<ui::TLabel*>(form->FindComponent("Label96"));
    auto* whole = dynamic_cast<ui::TLabel*>(form->FindComponent("Label95"));
    // The page's frame is 423 high. Label95 ends within it, while Label96 starts above that edge
    // and ends below it, so the frame shows only its upper part.
    EXPECT_LE(whole->Top() + whole->Height(), 423);
    EXPECT_GT(cut->Top() + cut->Height(), 423);
    EXPECT_LT(cut->Top(), 423);
}

}  // namespace
