#include "window/UnitInfoFile.h"

#include <algorithm>

#include "ui/exception.h"
#include "ui/resource.h"

TInfofileForm* InfofileForm = nullptr;

namespace {

// A page longer than its frame scrolls this many pixels per step of its bar.
constexpr int kScrollStep = 15;

// One row per section, in the order the buttons get their images. Each
// section's normal image is its row's; its highlight is the next one.
struct Section {
    ui::TFlatButton* TInfofileForm::*button;
    int image;
    ui::TFlatScrollBox* TInfofileForm::*page;
};

constexpr std::array<Section, TInfofileForm::kSectionCount> kSections{{
    {&TInfofileForm::ConcursosButton, 0, &TInfofileForm::ConcursosScrollBox},
    {&TInfofileForm::LocalizacionButton, 2, &TInfofileForm::LocalizacionScrollBox},
    {&TInfofileForm::QueTraerButton, 6, &TInfofileForm::QueTraerScrollBox},
    {&TInfofileForm::ProgramaButton, 4, &TInfofileForm::ProgramaScrollBox},
}};

// A row left out would be a section with no button, not an error.
static_assert(std::ranges::none_of(kSections, [](const Section& s) { return s.button == nullptr; }));

constexpr std::size_t kConcursos = 0;
constexpr std::size_t kLocalizacion = 1;
constexpr std::size_t kQueTraer = 2;
constexpr std::size_t kPrograma = 3;
// Past the last row: no section lights up.
constexpr std::size_t kNoSection = kSections.size();

}  // namespace

TInfofileForm::TInfofileForm(ui::TComponent* /*Owner*/, std::string_view resource, const ui::AssetLookup& assets) {
    load(resource, assets);
}

namespace {

ui::TColor color_setting(const ui::ResourceBinding& binding, const std::string& name) {
    const std::string& text = binding.setting(name);
    try {
        std::size_t used = 0;
        const unsigned long value = std::stoul(text, &used);
        if (used == text.size() && value <= 0xFFFFFF) return static_cast<ui::TColor>(value);
    } catch (const std::exception&) {
    }
    throw ui::Exception("resource: setting '" + name + "' is not a colour: '" + text + "'");
}

}  // namespace

void TInfofileForm::load(std::string_view resource, const ui::AssetLookup& assets) {
    binding_.field("ButtonImageList", ButtonImageList);
    binding_.field("kpTitleBar", kpTitleBar);
    binding_.field("QuitButton", QuitButton);
    binding_.field("FondoImage", FondoImage);
    binding_.field("kpLinkImage", kpLinkImage);
    binding_.field("Image1", Image1);
    binding_.field("FlatPanel1", FlatPanel1);
    binding_.field("LocalizacionButton", LocalizacionButton);
    binding_.field("QueTraerButton", QueTraerButton);
    binding_.field("ProgramaButton", ProgramaButton);
    binding_.field("ConcursosButton", ConcursosButton);
    binding_.field("LocalizacionScrollBox", LocalizacionScrollBox);
    binding_.field("QueTraerScrollBox", QueTraerScrollBox);
    binding_.field("ProgramaScrollBox", ProgramaScrollBox);
    binding_.field("ConcursosScrollBox", ConcursosScrollBox);
    register_handlers();
    ui::load_form_resource(*this, resource, assets, binding_);
    strip_color_ = color_setting(binding_, "StripColor");
    strip_inactive_color_ = color_setting(binding_, "StripInactiveColor");
    highlight_color_ = color_setting(binding_, "HighlightColor");

    // Initial state: every button normal, no page shown.
    set_glyphs(kNoSection);
    for (ui::TFlatScrollBox* page : pages()) {
        page->SetVisible(false);
        page->SetTransparent(true);
    }

    // A page longer than its frame keeps its bar, in the window's colours;
    // the others lose theirs. The window's handler takes the place of the
    // box's own: the same following, in larger steps, painted at once.
    for (std::size_t i = 0; i < pages().size(); ++i) {
        ui::TFlatScrollBox* page = pages()[i];
        ui::TFlatScrollbar* bar = page->ScrollBar();
        // Decided once: a page scrolled to its end no longer reaches past its frame.
        scrolls_[i] = longer_than_frame(page);
        if (!scrolls_[i]) {
            bar->SetVisible(false);
            continue;
        }
        bar->SetVisible(true);
        bar->OnScroll = [this](TObject* Sender, int ScrollPos) { FlatScrollBarScroll(Sender, ScrollPos); };
        bar->SetButtonColor(strip_color_);
        bar->SetThumbColor(strip_color_);
        bar->SetButtonFocusedColor(highlight_color_);
        bar->SetThumbFocusedColor(highlight_color_);
        bar->SetDoubleBuffered(true);
    }
    OnKeyDown = [this](TObject* Sender, int& Key, TShiftState Shift) { FormKeyDown(Sender, Key, Shift); };
}

std::array<ui::TFlatScrollBox*, TInfofileForm::kSectionCount> TInfofileForm::pages() const {
    return {QueTraerScrollBox, LocalizacionScrollBox, ProgramaScrollBox, ConcursosScrollBox};
}

bool TInfofileForm::Scrolls(const ui::TFlatScrollBox* page) const {
    const auto all = pages();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i] == page) return scrolls_[i];
    return false;
}

bool TInfofileForm::longer_than_frame(const ui::TFlatScrollBox* page) {
    for (const auto& child : page->Controls()) {
        if (child.get() == page->ScrollBar()) continue;
        if (child->Top() + child->Height() > page->Height()) return true;
    }
    return false;
}

int TInfofileForm::LastScrollPosition(const ui::TFlatScrollBox* page) const {
    if (page == nullptr) page = ConcursosScrollBox;
    return page->LastPosition();
}

void TInfofileForm::register_handlers() {
    auto notify = [this](void (TInfofileForm::*m)(TObject*)) {
        return ui::TNotifyEvent([this, m](TObject* s) { (this->*m)(s); });
    };
    auto mouse = [this](void (TInfofileForm::*m)(TObject*, TMouseButton, TShiftState, int, int)) {
        return ui::TMouseEvent([this, m](TObject* s, TMouseButton b, TShiftState sh, int x, int y) { (this->*m)(s, b, sh, x, y); });
    };
    auto move = [this](void (TInfofileForm::*m)(TObject*, TShiftState, int, int)) {
        return ui::TMouseMoveEvent([this, m](TObject* s, TShiftState sh, int x, int y) { (this->*m)(s, sh, x, y); });
    };
#define NOTIFY(name) binding_.register_handler(#name, notify(&TInfofileForm::name))
#define MOUSE(name) binding_.register_handler(#name, mouse(&TInfofileForm::name))
#define MOVE(name) binding_.register_handler(#name, move(&TInfofileForm::name))
    NOTIFY(ConcursosButtonClick);
    MOUSE(ConcursosButtonMouseDown);
    MOVE(ConcursosButtonMouseMove);
    NOTIFY(LocalizacionButtonClick);
    MOUSE(LocalizacionButtonMouseDown);
    MOVE(LocalizacionButtonMouseMove);
    NOTIFY(QueTraerButtonClick);
    MOUSE(QueTraerButtonMouseDown);
    MOVE(QueTraerButtonMouseMove);
    NOTIFY(ProgramaButtonClick);
    MOUSE(ProgramaButtonMouseDown);
    MOVE(ProgramaButtonMouseMove);
    MOUSE(AllButtonMouseUp);
    NOTIFY(AllButtonMouseLeave);
    NOTIFY(kpTitleBarActivate);
    NOTIFY(kpTitleBarDeactivate);
    NOTIFY(QuitButtonClick);
    NOTIFY(kpLinkImageClick);
    NOTIFY(PageLinkClick);
#undef NOTIFY
#undef MOUSE
#undef MOVE
}

// ---------------------------------------------------------------- section buttons

void TInfofileForm::set_glyphs(std::size_t lit) {
    for (std::size_t i = 0; i < kSections.size(); ++i) {
        const Section& section = kSections[i];
        ButtonImageList->GetBitmap(section.image + (i == lit ? 1 : 0), (this->*section.button)->Glyph());
    }
}

void TInfofileForm::show_page(ui::TFlatScrollBox* page) {
    // Every flag is written, in this order, even when it already has the value.
    for (ui::TFlatScrollBox* p : {QueTraerScrollBox, ProgramaScrollBox, LocalizacionScrollBox, ConcursosScrollBox})
        p->SetVisible(p == page);
}

// The pointer over a section's button, or a button pressed: it lights up alone.
void TInfofileForm::section_enter(std::size_t section) { set_glyphs(section); }

void TInfofileForm::section_click(std::size_t section) {
    set_glyphs(section);
    show_page(this->*kSections[section].page);
}

// The pointer gone or the button released: every button back to normal.
void TInfofileForm::section_leave() { set_glyphs(kNoSection); }

void TInfofileForm::ConcursosButtonClick(TObject*) { section_click(kConcursos); }
void TInfofileForm::ConcursosButtonMouseDown(TObject*, TMouseButton, TShiftState, int, int) { section_enter(kConcursos); }
void TInfofileForm::ConcursosButtonMouseMove(TObject*, TShiftState, int, int) { section_enter(kConcursos); }
void TInfofileForm::LocalizacionButtonClick(TObject*) { section_click(kLocalizacion); }
void TInfofileForm::LocalizacionButtonMouseDown(TObject*, TMouseButton, TShiftState, int, int) { section_enter(kLocalizacion); }
void TInfofileForm::LocalizacionButtonMouseMove(TObject*, TShiftState, int, int) { section_enter(kLocalizacion); }
void TInfofileForm::QueTraerButtonClick(TObject*) { section_click(kQueTraer); }
void TInfofileForm::QueTraerButtonMouseDown(TObject*, TMouseButton, TShiftState, int, int) { section_enter(kQueTraer); }
void TInfofileForm::QueTraerButtonMouseMove(TObject*, TShiftState, int, int) { section_enter(kQueTraer); }
void TInfofileForm::ProgramaButtonClick(TObject*) { section_click(kPrograma); }
void TInfofileForm::ProgramaButtonMouseDown(TObject*, TMouseButton, TShiftState, int, int) { section_enter(kPrograma); }
void TInfofileForm::ProgramaButtonMouseMove(TObject*, TShiftState, int, int) { section_enter(kPrograma); }
void TInfofileForm::AllButtonMouseUp(TObject*, TMouseButton, TShiftState, int, int) { section_leave(); }
void TInfofileForm::AllButtonMouseLeave(TObject*) { section_leave(); }

// ---------------------------------------------------------------- title strip, quit, link

void TInfofileForm::kpTitleBarActivate(TObject*) { kpTitleBar->SetTitlebarColor(strip_color_); }

void TInfofileForm::kpTitleBarDeactivate(TObject*) { kpTitleBar->SetTitlebarColor(strip_inactive_color_); }

void TInfofileForm::QuitButtonClick(TObject*) { Close(); }

std::string TInfofileForm::LinkTarget() const {
    const std::string& address = binding_.setting("WebAddress");
    // Desktop openers take a bare host name for a file name.
    if (address.find("://") != std::string::npos) return address;
    return "https://" + address;
}

void TInfofileForm::kpLinkImageClick(TObject*) {
    // Whether a browser opened is not looked at; the window carries on either way.
    if (ui::Platform* platform = GetPlatform()) platform->open_url(LinkTarget());
}

void TInfofileForm::PageLinkClick(TObject* Sender) {
    const auto* line = dynamic_cast<const ui::TControl*>(Sender);
    if (line == nullptr) return;
    // The brochure tool lets only web addresses be links; whatever else a
    // resource might hold is not handed to the desktop to open.
    const std::string& address = line->Hint();
    if (!address.starts_with("http://") && !address.starts_with("https://")) return;
    if (ui::Platform* platform = GetPlatform()) platform->open_url(address);
}

// ---------------------------------------------------------------- pages longer than their frame

void TInfofileForm::FormKeyDown(TObject*, int& Key, TShiftState) {
    // Through the bar, so that its thumb follows and the page moves by the
    // same handler as for the mouse.
    for (ui::TFlatScrollBox* page : pages())
        if (page->Visible() && Scrolls(page) && page->ScrollBar()->ScrollKey(Key)) Key = 0;
}

void TInfofileForm::FlatScrollBarScroll(TObject* Sender, int ScrollPos) {
    const auto all = pages();
    std::size_t i = 0;
    while (i < all.size() && all[i]->ScrollBar() != Sender) ++i;
    if (i == all.size()) return;
    const ui::TFlatScrollbar* bar = all[i]->ScrollBar();
    if (ScrollPos < bar->Min() || ScrollPos > bar->Max()) return;
    if (all[i]->FollowBar(ScrollPos, kScrollStep)) all[i]->Repaint();
}
