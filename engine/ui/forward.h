#pragma once

// The UI kit's names, for headers that hold its parts by pointer or reference only: include this
// rather than declaring them by hand.

namespace engine::ui {

class Button;
class Canvas;
class CanvasGroup;
class Font;
class Graphic;
class GraphicRaycaster;
class Image;
class InputField;
class RawImage;
class RectTransform;
class ScrollRect;
class Selectable;
class Slider;
class Text;
class Toggle;
class ToggleGroup;
enum class ImageType;

}  // namespace engine::ui
