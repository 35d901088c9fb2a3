// The brochure window: its controls, with every text line, come from the
// resource; this class finds them, gives the section buttons their images,
// sets up the competitions page and holds every event handler.
#pragma once

#include <string>

#include "ui/flat.h"
#include "ui/form.h"
#include "ui/resource.h"
#include "ui/stdctrls.h"

class TInfofileForm : public ui::TForm {
public:
    using TObject = ui::TObject;
    using TMouseButton = ui::TMouseButton;
    using TShiftState = ui::TShiftState;

    explicit TInfofileForm(ui::TComponent* Owner);
    std::string FormClassName() const override { return "TInfofileForm"; }

    // Every control of the resource, under its resource name.
#define INFOFILE_FIELD(cls, name) ui::cls* name = nullptr;
#include "window/InfofileFormFields.inc"
#undef INFOFILE_FIELD

    // Section buttons.
    void ConcursosButtonClick(TObject* Sender);
    void ConcursosButtonMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void ConcursosButtonMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    void LocalizacionButtonClick(TObject* Sender);
    void LocalizacionButtonMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void LocalizacionButtonMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    void QueTraerButtonClick(TObject* Sender);
    void QueTraerButtonMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void QueTraerButtonMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    void ProgramaButtonClick(TObject* Sender);
    void ProgramaButtonMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void ProgramaButtonMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    void AllButtonMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void AllButtonMouseLeave(TObject* Sender);

    // Title strip, quit button, web link.
    void kpTitleBarActivate(TObject* Sender);
    void kpTitleBarDeactivate(TObject* Sender);
    void QuitButtonClick(TObject* Sender);
    void kpLinkImageClick(TObject* Sender);

    // The competitions page's scroll bar; bound in code, not in the resource.
    void FlatScrollBarScroll(TObject* Sender, int ScrollPos);
    // The keyboard scrolls the competitions page while it shows; bound in code.
    void FormKeyDown(TObject* Sender, int& Key, TShiftState Shift);

    int LastScrollPosition() const { return last_scroll_position_; }
    // The handlers, fields and settings the resource was loaded with.
    ui::TResourceBinding& Binding() { return binding_; }
    // What the link hands to the desktop: the address with a scheme.
    std::string LinkTarget() const;

private:
    void register_handlers();
    // Gives the four buttons their images, always in the same order.
    void set_glyphs(int concursos, int localizacion, int que_traer, int programa);
    void show_page(ui::TFlatScrollBox* page);

    ui::TResourceBinding binding_;

    // Kept for the window's whole life, so the page keeps its offset while hidden.
    int last_scroll_position_ = 0;
};

// The application's one window.
extern TInfofileForm* InfofileForm;
