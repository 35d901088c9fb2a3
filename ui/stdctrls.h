// The standard controls of the desktop class library the window is made of.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ui/control.h"
#include "ui/pixels.h"
#include "ui/run_picture.h"

namespace ui {

// A picture in memory; tells its owner when its pixels change.
class TBitmap : public TObject {
public:
    int Width() const { return pixels_->width; }
    int Height() const { return pixels_->height; }
    bool Empty() const { return pixels_->width == 0 || pixels_->height == 0; }
    const Pixels& GetPixels() const { return *pixels_; }
    // Replaces the picture; OnChange fires only when a pixel or the size differs.
    void Assign(const Pixels& pixels);
    // The same, sharing pixels nobody changes (an image list's) instead of
    // copying them.
    void Assign(std::shared_ptr<const Pixels> pixels);
    std::function<void()> OnChange;

private:
    std::shared_ptr<const Pixels> pixels_ = std::make_shared<const Pixels>();
};

// A strip of equally sized images, as the image list keeps them.
class TImageList : public TComponent {
public:
    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetSize(int width, int height) { width_ = width, height_ = height; }
    // Cuts the strip into images left to right, top to bottom.
    void SetStrip(const Pixels& strip, const std::string& what);
    int Count() const { return static_cast<int>(images_.size()); }
    // Puts image `index` into `bitmap`, which takes the image's size; the
    // bitmap shares the image rather than copying it.
    void GetBitmap(int index, TBitmap* bitmap) const;

private:
    int width_ = 16, height_ = 16;
    std::vector<std::shared_ptr<const Pixels>> images_;
};

enum class TBevelCut { bvNone, bvLowered, bvRaised };

class TPanel : public TControl {
public:
    TPanel();
    std::string ClassName() const override { return "TPanel"; }
    TBevelCut BevelOuter() const { return bevel_outer_; }
    void SetBevelOuter(TBevelCut b) { assign(bevel_outer_, b); }
    void Paint(Canvas& canvas) override;

private:
    TBevelCut bevel_outer_ = TBevelCut::bvRaised;
};

class TImage : public TControl {
public:
    std::string ClassName() const override { return "TImage"; }
    bool Windowed() const override { return false; }
    // An opaque picture is kept as runs where that is smaller, otherwise as
    // given: pictures are large and an image holds its own for good.
    void SetPicture(Pixels picture);
    int PictureWidth() const { return runs_ ? runs_->width() : picture_.width; }
    int PictureHeight() const { return runs_ ? runs_->height() : picture_.height; }
    bool AutoSize() const { return auto_size_; }
    void SetAutoSize(bool v);
    void Paint(Canvas& canvas) override;

private:
    Pixels picture_;                  // empty while runs_ holds the picture
    std::optional<RunPicture> runs_;
    bool auto_size_ = false;
};

class TLabel : public TControl {
public:
    TLabel();
    std::string ClassName() const override { return "TLabel"; }
    bool Windowed() const override { return false; }
    using TControl::SetTransparent;
    using TControl::Transparent;
    bool AutoSize() const { return auto_size_; }
    void SetAutoSize(bool v);
    void Paint(Canvas& canvas) override;

protected:
    void font_changed() override { adjust_size(); }
    void caption_changed() override { adjust_size(); }

private:
    void adjust_size();
    bool auto_size_ = true;
};

}  // namespace ui
