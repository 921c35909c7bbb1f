#pragma once

// A text entry. While focused it takes typed text (from the platform keyboard, or the engine's key
// input for backspace and return) and the keyboard's composition text (Korean syllables being built).
// The composition is shown after the caret but is not part of `text` until committed.
//
// Rules: at most `character_limit` characters (0 = no limit; committed text past the limit is cut);
// single-line fields drop line breaks and end editing on return; multi-line fields keep them
// (multi-line submit ends editing on return instead); read-only fields never change; password fields
// show one `asterisk_char` per character. `on_value_changed` follows every change made by typing or
// by `set_text`; `on_end_edit` runs when focus is lost or editing is ended.

#include <string>
#include <string_view>

#include "engine/ui/event_system.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_event.h"

namespace engine::ui {

enum class ContentType { kStandard, kIntegerNumber, kDecimalNumber, kAlphanumeric, kPassword, kPin };
enum class LineType { kSingleLine, kMultiLineSubmit, kMultiLineNewline };

class InputField : public ComponentOf<InputField, Selectable>,
                   public IPointerClickHandler,
                   public IUpdateSelectedHandler,
                   public ISubmitHandler {
 public:
  const std::string& text() const { return text_; }
  void set_text(std::string t) { SetText(std::move(t), true); }
  void SetTextWithoutNotify(std::string t) { SetText(std::move(t), false); }

  int character_limit() const { return character_limit_; }
  void set_character_limit(int n);
  ContentType content_type() const { return content_type_; }
  void set_content_type(ContentType c);
  LineType line_type() const { return line_type_; }
  void set_line_type(LineType l);
  bool multi_line() const { return line_type_ != LineType::kSingleLine; }
  bool read_only() const { return read_only_; }
  void set_read_only(bool r) { read_only_ = r; }
  char32_t asterisk_char() const { return asterisk_; }
  void set_asterisk_char(char32_t c) {
    asterisk_ = c;
    UpdateLabel();
  }

  Text* text_component() const { return text_component_.get(); }
  void set_text_component(Text* t);
  Graphic* placeholder() const { return placeholder_.get(); }
  void set_placeholder(Graphic* g);

  bool is_focused() const { return focused_; }
  void ActivateInputField();
  void DeactivateInputField();

  // ---- keyboard ----
  // Typed text at the caret (committing any composition first). Ignored unless focused.
  void TypeText(std::string_view typed);
  // The keyboard's text in composition; empty clears it.
  void SetComposition(std::string_view composition);
  const std::string& composition_string() const { return composition_; }
  // The composition becomes typed text.
  void CommitComposition();
  void Backspace();
  // Return: a new line in multi-line-newline fields, else the end of editing.
  void Return();
  int caret_position() const { return caret_; }
  void set_caret_position(int p);

  // What the label shows: masked for passwords, with the composition at the caret.
  std::string display_text() const;

  UiEvent<const std::string&>& on_value_changed() { return on_value_changed_; }
  UiEvent<const std::string&>& on_end_edit() { return on_end_edit_; }
  UiEvent<const std::string&>& on_submit() { return on_submit_; }

  void OnPointerClick(PointerEventData& e) override;
  void OnPointerDown(PointerEventData& e) override;
  void OnUpdateSelected(BaseEventData& e) override;
  void OnSubmit(BaseEventData& e) override;
  void OnDeselect(BaseEventData& e) override;
  void OnDisable() override;

 private:
  void SetText(std::string t, bool notify);
  std::u32string Validate(std::u32string_view in) const;
  void Insert(std::u32string_view s);
  void UpdateLabel();
  void EndEdit(bool submit);

  std::string text_;
  int character_limit_ = 0;
  ContentType content_type_ = ContentType::kStandard;
  LineType line_type_ = LineType::kSingleLine;
  bool read_only_ = false;
  char32_t asterisk_ = U'*';
  ObjectRef<Text> text_component_;
  ObjectRef<Graphic> placeholder_;
  bool focused_ = false;
  std::string composition_;
  int caret_ = 0;  // in characters
  UiEvent<const std::string&> on_value_changed_;
  UiEvent<const std::string&> on_end_edit_;
  UiEvent<const std::string&> on_submit_;
};

}  // namespace engine::ui
