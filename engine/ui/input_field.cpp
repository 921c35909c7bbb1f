/*
 * Edits text held as UTF-8, converting to UTF-32 for each edit so the limit, the caret and
 * deletions count whole characters. Assigned, typed and committed text passes through the same
 * filter and limit, then the label is refreshed, then listeners are told. Text still being
 * composed is kept apart and only merged into the label. Focus gates the keyboard: activation
 * opens it, while submitting, escape, deselection and disabling all close it through EndEdit.
 */
#include "engine/ui/input_field.h"

#include <algorithm>

#include "engine/input.h"

namespace engine::ui {

void InputField::set_character_limit(int n) {
  // Storing the text again applies the new limit at once: hello under a limit of 3 becomes hel,
  // and listeners hear of it.
  character_limit_ = std::max(0, n);
  SetText(text_, true);
}

void InputField::set_content_type(ContentType c) {
  content_type_ = c;
  SetText(text_, true);
}

void InputField::set_line_type(LineType l) {
  line_type_ = l;
  SetText(text_, true);
}

void InputField::set_text_component(Text* t) {
  text_component_ = t;
  UpdateLabel();
}

void InputField::set_placeholder(Graphic* g) {
  placeholder_ = g;
  UpdateLabel();
}

// Keeps characters in order and drops the misfits. A minus or a point is judged against what was
// kept so far, so 1.2.3 as a decimal becomes 1.23.
std::u32string InputField::Validate(std::u32string_view in) const {
  std::u32string out;
  for (char32_t c : in) {
    if (c == U'\r') continue;
    if (c == U'\n' && line_type_ == LineType::kSingleLine) continue;
    switch (content_type_) {
      case ContentType::kIntegerNumber:
        if (!((c >= U'0' && c <= U'9') || (c == U'-' && out.empty()))) continue;
        break;
      case ContentType::kDecimalNumber:
        if (!((c >= U'0' && c <= U'9') || (c == U'-' && out.empty()) ||
              (c == U'.' && out.find(U'.') == std::u32string::npos)))
          continue;
        break;
      case ContentType::kAlphanumeric:
        if (!((c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'))) continue;
        break;
      case ContentType::kPin:
        if (!(c >= U'0' && c <= U'9')) continue;
        break;
      case ContentType::kStandard:
      case ContentType::kPassword:
        break;
    }
    out.push_back(c);
  }
  return out;
}

void InputField::SetText(std::string t, bool notify) {
  std::u32string v = Validate(Utf8ToUtf32(t));
  if (character_limit_ > 0 && static_cast<int>(v.size()) > character_limit_) v.resize(character_limit_);
  std::string next = Utf32ToUtf8(v);
  const bool changed = next != text_;
  text_ = std::move(next);
  caret_ = std::min(caret_, static_cast<int>(v.size()));
  // An unfocused field keeps its caret at the end; a focused one moves it only when the text got
  // shorter than its position.
  if (!focused_) caret_ = static_cast<int>(v.size());
  UpdateLabel();
  // Last, so a listener sees the text, caret and label already in step.
  if (changed && notify) on_value_changed_.Invoke(text_);
}

void InputField::Insert(std::u32string_view s) {
  if (read_only_ || !focused_) return;
  std::u32string cur = Utf8ToUtf32(text_);
  std::u32string add = Validate(s);
  if (character_limit_ > 0) {
    // With a limit of 5 and 4 characters present, inserting abc adds only a.
    const int room = std::max(0, character_limit_ - static_cast<int>(cur.size()));
    if (static_cast<int>(add.size()) > room) add.resize(room);
  }
  if (add.empty()) return;
  caret_ = std::clamp(caret_, 0, static_cast<int>(cur.size()));
  cur.insert(static_cast<size_t>(caret_), add);
  caret_ += static_cast<int>(add.size());
  text_ = Utf32ToUtf8(cur);
  UpdateLabel();
  on_value_changed_.Invoke(text_);
}

void InputField::TypeText(std::string_view typed) {
  if (!focused_ || read_only_) return;
  CommitComposition();
  std::u32string s = Utf8ToUtf32(typed);
  if (line_type_ != LineType::kMultiLineNewline) {
    // A return in typed text ends a single-line (or submit) field, as the key would.
    auto nl = s.find(U'\n');
    if (nl != std::u32string::npos) {
      // Of ab, a break and cd, only ab is entered; what follows the break is dropped.
      Insert(std::u32string_view(s).substr(0, nl));
      Return();
      return;
    }
  }
  Insert(s);
}

void InputField::SetComposition(std::string_view composition) {
  if (!focused_ || read_only_) return;
  composition_ = std::string(composition);
  UpdateLabel();
}

void InputField::CommitComposition() {
  if (composition_.empty()) return;
  std::string c = std::move(composition_);
  // Emptied before the insert, or the label and listeners would see the syllable both in the text
  // and as pending.
  composition_.clear();
  Insert(Utf8ToUtf32(c));
  // Insert returns early when nothing fits, which would leave the old composition on the label.
  UpdateLabel();
}

void InputField::Backspace() {
  if (!focused_ || read_only_) return;
  // The composition shrinks first, without touching the text or telling listeners.
  if (!composition_.empty()) {
    std::u32string c = Utf8ToUtf32(composition_);
    c.pop_back();
    composition_ = Utf32ToUtf8(c);
    UpdateLabel();
    return;
  }
  std::u32string cur = Utf8ToUtf32(text_);
  if (caret_ <= 0 || cur.empty()) return;
  caret_ = std::min(caret_, static_cast<int>(cur.size()));
  cur.erase(static_cast<size_t>(caret_ - 1), 1);
  --caret_;
  text_ = Utf32ToUtf8(cur);
  UpdateLabel();
  on_value_changed_.Invoke(text_);
}

void InputField::Return() {
  if (!focused_) return;
  if (line_type_ == LineType::kMultiLineNewline && !read_only_) {
    CommitComposition();
    Insert(U"\n");
    return;
  }
  EndEdit(true);
}

void InputField::set_caret_position(int p) {
  caret_ = std::clamp(p, 0, static_cast<int>(Utf8Length(text_)));
  UpdateLabel();
}

std::string InputField::display_text() const {
  std::u32string t = Utf8ToUtf32(text_);
  std::u32string comp = Utf8ToUtf32(composition_);
  // Shows no more of the composition than the limit leaves room for, as a commit would cut it.
  if (character_limit_ > 0) {
    const int room = std::max(0, character_limit_ - static_cast<int>(t.size()));
    if (static_cast<int>(comp.size()) > room) comp.resize(room);
  }
  if (content_type_ == ContentType::kPassword || content_type_ == ContentType::kPin) {
    if (content_type_ == ContentType::kPassword) {
      t.assign(t.size(), asterisk_);
      comp.assign(comp.size(), asterisk_);
    }
  }
  const size_t at = std::min(static_cast<size_t>(std::max(0, caret_)), t.size());
  t.insert(at, comp);
  return Utf32ToUtf8(t);
}

void InputField::UpdateLabel() {
  if (Text* label = text_component_.get()) {
    // The label shows typed text as it is, never as markup.
    label->set_rich_text(false);
    label->set_text(display_text());
  }
  if (Graphic* ph = placeholder_.get()) ph->set_enabled(text_.empty() && composition_.empty());
}

void InputField::ActivateInputField() {
  if (!is_active_and_enabled()) return;
  if (!focused_) {
    // Set before the selection changes, so code run by that change finds the field focused. A
    // field already focused keeps its caret.
    focused_ = true;
    caret_ = static_cast<int>(Utf8Length(text_));
  }
  if (EventSystem* es = EventSystem::Current(runtime()); es && es->current_selected_object() != &object())
    es->SetSelectedGameObject(&object());
  UpdateLabel();
}

void InputField::DeactivateInputField() {
  EndEdit(false);
}

void InputField::EndEdit(bool submit) {
  if (!focused_) return;
  // The keyboard's pending syllable is kept, not lost.
  CommitComposition();
  // Cleared after the commit, since Insert ignores an unfocused field, and before the events, so a
  // listener that ends editing again returns at once and fires nothing twice.
  focused_ = false;
  UpdateLabel();
  if (submit) on_submit_.Invoke(text_);
  on_end_edit_.Invoke(text_);
}

void InputField::OnPointerDown(PointerEventData& e) {
  Selectable::OnPointerDown(e);
}

void InputField::OnPointerClick(PointerEventData& e) {
  if (e.button != InputButton::kLeft || !IsInteractable()) return;
  ActivateInputField();
}

void InputField::OnUpdateSelected(BaseEventData& e) {
  if (!focused_) return;
  if (Input::GetKeyDown(KeyCode::kBackspace)) Backspace();
  if (Input::GetKeyDown(KeyCode::kReturn)) Return();
  if (Input::GetKeyDown(KeyCode::kEscape)) EndEdit(false);
  e.Use();
}

void InputField::OnSubmit(BaseEventData&) {
  // Submit only opens an idle field; while focused, the return key is handled in OnUpdateSelected.
  if (!focused_ && IsInteractable()) ActivateInputField();
}

void InputField::OnDeselect(BaseEventData& e) {
  DeactivateInputField();
  Selectable::OnDeselect(e);
}

void InputField::OnDisable() {
  // Ends editing before the base class reacts, so on_end_edit still fires for a field disabled
  // while in use.
  EndEdit(false);
  Selectable::OnDisable();
}

}  // namespace engine::ui
