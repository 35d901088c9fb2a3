// A picture of the window's resource that does not decode (a damaged
// install, a bad disk) must end in a clear message box naming the control,
// the property and the picture, never in a crash or a half-built window.
// The real resource is loaded with every picture intact but one.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

#include "ui/application.h"
#include "ui/exception.h"
#include "ui/null_platform.h"
#include "ui/resource.h"
#include "window/embedded.h"

namespace {

// Takes the brochure's resource as TInfofileForm does, with a do-nothing
// handler for every handler name the resource binds, and no fields: only
// the loading is on trial here.
class BrochureForm : public ui::TForm {
public:
    explicit BrochureForm(std::string_view resource) {
        register_every_handler(nlohmann::json::parse(resource));
    }
    std::string FormClassName() const override { return "TInfofileForm"; }

private:
    void register_every_handler(const nlohmann::json& node) {
        if (node.is_object()) {
            for (const auto& [key, value] : node.items()) {
                if (key.starts_with("On") && value.is_string()) register_handler(key, value.get<std::string>());
                register_every_handler(value);
            }
        } else if (node.is_array()) {
            for (const auto& item : node) register_every_handler(item);
        }
    }
    void register_handler(const std::string& event, const std::string& name) {
        if (event == "OnMouseDown" || event == "OnMouseUp")
            binding.register_handler(name, ui::TMouseEvent([](ui::TObject*, ui::TMouseButton, ui::TShiftState, int, int) {}));
        else if (event == "OnMouseMove")
            binding.register_handler(name, ui::TMouseMoveEvent([](ui::TObject*, ui::TShiftState, int, int) {}));
        else
            binding.register_handler(name, ui::TNotifyEvent([](ui::TObject*) {}));
    }

public:
    ui::ResourceBinding binding;
};

struct Damage {
    const char* what;
    std::function<std::vector<unsigned char>(std::vector<unsigned char>)> apply;
};

const Damage kDamages[] = {
    {"cut in half", [](std::vector<unsigned char> b) { return b.resize(b.size() / 2), b; }},
    {"empty", [](std::vector<unsigned char>) { return std::vector<unsigned char>{}; }},
    {"header overwritten",
     [](std::vector<unsigned char> b) {
         for (std::size_t i = 0; i < 16 && i < b.size(); ++i) b[i] = static_cast<unsigned char>(0xA5 ^ i);
         return b;
     }},
    {"text instead of a picture",
     [](std::vector<unsigned char>) {
         const std::string text = "this is not a picture";
         return std::vector<unsigned char>(text.begin(), text.end());
     }},
};

struct Picture {
    const char* file;
    const char* control;
    const char* property;
};

// Every picture the resource names, with where it names it.
const Picture kPictures[] = {
    {"fondo.jpg", "FondoImage", "Picture"},
    {"botones.png", "ButtonImageList", "Picture"},
    {"quit.png", "QuitButton", "Glyph"},
    {"credits.png", "Image1", "Picture"},
};

// Loads the real resource with `damage` done to `picture`; returns the error.
std::string load_with(const Picture& picture, const Damage& damage) {
    std::vector<unsigned char> damaged;
    const ui::AssetLookup lookup = [&](std::string_view name, const unsigned char** data, std::size_t* size) {
        if (!infofile::resource_lookup(name, data, size)) return false;
        if (name != picture.file) return true;
        damaged = damage.apply(std::vector<unsigned char>(*data, *data + *size));
        // Never a null pointer, even for no bytes: the decoder must not be
        // told about the missing data by a null.
        static const unsigned char nothing = 0;
        *data = damaged.empty() ? &nothing : damaged.data();
        *size = damaged.size();
        return true;
    };
    const std::string_view resource = infofile::resource_text("InfofileForm.json");
    BrochureForm form(resource);
    try {
        ui::load_form_resource(form, resource, lookup, form.binding);
    } catch (const ui::Exception& e) {
        return e.what();
    }
    return {};
}

TEST(BrokenPicture, TheIntactResourceLoads) {
    const Damage none{"none", [](std::vector<unsigned char> b) { return b; }};
    EXPECT_EQ(load_with(kPictures[0], none), "") << "the form stand-in itself is wrong";
}

TEST(BrokenPicture, TheErrorNamesTheControlThePropertyAndThePicture) {
    for (const Picture& picture : kPictures) {
        for (const Damage& damage : kDamages) {
            SCOPED_TRACE(std::string(picture.file) + " " + damage.what);
            const std::string error = load_with(picture, damage);
            ASSERT_FALSE(error.empty()) << "loaded without an error";
            EXPECT_NE(error.find("control '" + std::string(picture.control) + "'"), std::string::npos) << error;
            EXPECT_NE(error.find("property '" + std::string(picture.property) + "'"), std::string::npos) << error;
            EXPECT_NE(error.find("picture '" + std::string(picture.file) + "'"), std::string::npos) << error;
        }
    }
}

TEST(BrokenPicture, TheApplicationShowsTheErrorInAMessageBoxEndingInAFullStop) {
    const Damage& cut = kDamages[0];
    const std::string error = load_with(kPictures[0], cut);
    ASSERT_FALSE(error.empty());
    ui::NullPlatform platform;
    ui::TApplication application(platform, "InfoFile");
    application.ShowException(ui::Exception(error));
    ASSERT_EQ(platform.boxes.size(), 1u);
    const std::string& box = platform.boxes[0];
    // The platform records "title: text".
    EXPECT_EQ(box.rfind("InfoFile: resource: control 'FondoImage': property 'Picture': picture 'fondo.jpg': ", 0), 0u)
        << box;
    ASSERT_FALSE(box.empty());
    EXPECT_EQ(box.back(), '.');
    EXPECT_NE(box.substr(box.size() - 2), "..") << "one full stop, not two: " << box;
    // That the window is then never shown is start-up's part
    // (tests/sound/startup_test.cpp).
}

}  // namespace
