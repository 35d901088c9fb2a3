// A link in a page written as text, built by the brochure tool into the
// real window: drawn underlined, the hand over it and only over it, and a
// click on it hands its address to the desktop's opener.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "brochure/brochure.h"
#include "ui/null_platform.h"
#include "window/UnitInfoFile.h"

namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class PageLink : public ::testing::Test {
protected:
    // The default brochure, its first page replaced by a page of text.
    void SetUp() override {
        dir = fs::temp_directory_path() / ("infofile-page-link-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::copy(fs::path(INFOFILE_SOURCE_DIR) / "brochures/kelvora-party-3", dir, fs::copy_options::recursive);
        std::string manifest = read_file(dir / "brochure.json");
        manifest.replace(manifest.find("pages/localizacion.json"), 23, "pages/links.txt");
        std::ofstream(dir / "brochure.json", std::ios::binary) << manifest;
        std::ofstream(dir / "pages/links.txt", std::ios::binary) << "# Links\n"
                                                                    "Plain words here\n\n"
                                                                    "Read https://kelvoraparty.example/info now.\n"
                                                                    "10:00 | [Doors](https://kelvoraparty.example/doors)\n";
        const brochure::Built b = brochure::build(dir, read_file(fs::path(INFOFILE_SOURCE_DIR) / "window/resource/InfofileForm.json"));
        ASSERT_TRUE(b.problems.empty()) << brochure::format(b.problems.front());
        for (const auto& [name, file] : b.pictures) files[name] = read_file(file);
        files["quit.png"] = read_file(fs::path(INFOFILE_SOURCE_DIR) / "assets/quit.png");
        const ui::AssetLookup lookup = [this](std::string_view name, const unsigned char** data, std::size_t* size) {
            auto it = files.find(std::string(name));
            if (it == files.end()) return false;
            *data = reinterpret_cast<const unsigned char*>(it->second.data());
            *size = it->second.size();
            return true;
        };
        form = std::make_unique<TInfofileForm>(nullptr, b.resource.dump(), lookup);
        form->AttachPlatform(&platform);
        form->PaintAll();
        form->LocalizacionButtonClick(nullptr);
    }
    void TearDown() override {
        form.reset();
        fs::remove_all(dir);
    }

    const ui::TControl* line(const std::string& caption) const {
        for (const auto& c : form->LocalizacionScrollBox->Controls())
            if (c->Caption() == caption) return c.get();
        ADD_FAILURE() << "no line '" << caption << "'";
        return form->LocalizacionScrollBox;
    }
    void send(ui::InputEvent::Kind kind, int x, int y) {
        ui::InputEvent e;
        e.kind = kind;
        e.x = x;
        e.y = y;
        e.button = ui::TMouseButton::mbLeft;
        form->HandleInput(e);
    }
    void click(int x, int y) {
        send(ui::InputEvent::Kind::MouseMove, x, y);
        send(ui::InputEvent::Kind::MouseDown, x, y);
        send(ui::InputEvent::Kind::MouseUp, x, y);
    }
    // The longest run of dark pixels in any pixel row of a line's box, as
    // a share of its width: an underline runs the whole way, letters do not.
    double longest_dark_row(const ui::TControl* c) {
        form->Update();
        const ui::Pixels shot = form->GetSurface().to_pixels();
        const ui::TRect r = c->FormRect();
        int longest = 0;
        for (int y = r.Top; y < r.Bottom; ++y) {
            int run = 0;
            for (int x = r.Left; x < r.Right; ++x) {
                const std::uint32_t p = shot.at(x, y);
                const bool dark = ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 3 * 96;
                run = dark ? run + 1 : 0;
                longest = std::max(longest, run);
            }
        }
        return static_cast<double>(longest) / r.Width();
    }

    fs::path dir;
    std::map<std::string, std::string> files;
    ui::NullPlatform platform;
    std::unique_ptr<TInfofileForm> form;
};

TEST_F(PageLink, IsUnderlinedAndOpensItsAddressWhereItIs) {
    const ui::TControl* link = line("https://kelvoraparty.example/info");
    const ui::TControl* plain = line("Plain words here");
    const ui::TControl* after = line(" now.");
    EXPECT_GE(longest_dark_row(link), 0.95) << "the link is not underlined";
    EXPECT_LT(longest_dark_row(plain), 0.5) << "plain text is underlined";

    const ui::TRect r = link->FormRect();
    const int middle = (r.Top + r.Bottom) / 2;
    // The hand over the link only.
    send(ui::InputEvent::Kind::MouseMove, r.Left + 2, middle);
    EXPECT_EQ(form->CurrentCursor(), ui::TCursor::crHandPoint);
    const ui::TRect p = plain->FormRect();
    send(ui::InputEvent::Kind::MouseMove, p.Left + 2, (p.Top + p.Bottom) / 2);
    EXPECT_EQ(form->CurrentCursor(), ui::TCursor::crArrow);

    // Its box and nothing round it: the text after it, the line above,
    // just below it.
    const ui::TRect a = after->FormRect();
    click(a.Left + 4, middle);
    click(r.Left + r.Width() / 2, r.Top - 1);
    click(r.Left + r.Width() / 2, r.Bottom + 1);
    EXPECT_TRUE(platform.opened.empty());
    click(r.Left + r.Width() / 2, middle);
    click(r.Right - 1, r.Bottom - 1);
    const std::vector<std::string> expected{"https://kelvoraparty.example/info", "https://kelvoraparty.example/info"};
    EXPECT_EQ(platform.opened, expected);

    // A link in a row's column opens its own address.
    const ui::TControl* doors = line("Doors");
    const ui::TRect d = doors->FormRect();
    click(d.Left + 2, (d.Top + d.Bottom) / 2);
    ASSERT_EQ(platform.opened.size(), 3u);
    EXPECT_EQ(platform.opened[2], "https://kelvoraparty.example/doors");
}

// The window opens only web addresses, whatever a resource holds.
TEST_F(PageLink, OpensNothingButAWebAddress) {
    auto* link = const_cast<ui::TControl*>(line("https://kelvoraparty.example/info"));
    link->SetHint("file:///etc/passwd");
    const ui::TRect r = link->FormRect();
    click(r.Left + 2, (r.Top + r.Bottom) / 2);
    EXPECT_TRUE(platform.opened.empty());
}

}  // namespace
