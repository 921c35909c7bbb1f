/*
 * Checks how an offer at a given step becomes texts, buttons and dialog calls. Two renderers are
 * covered: UpdateText, which gives single strings, and ForestView, which builds a whole content
 * for the dialog and picks its screen id. The tests show a state and compare what the headless
 * dialog recorded. Presses travel the other way, from the dialog through Read, which answers for
 * the screen object on display. Identity matters in that: two offers or screens with equal values
 * still count as different ones.
 */
#include "update/boot/forest_view.h"

#include <gtest/gtest.h>

#include "update/support/errors.h"
#include "update/ui/update_text.h"

namespace tmb::upd {
namespace {

// Each call makes a new offer, so a test about successive screens of one offer has to keep the
// pointer. The default 1500 bytes keeps percentages and remainders easy to follow.
OfferPtr Content(bool required, std::optional<int64_t> bytes = 1500, std::string name = "게임 음악") {
  return UpdateOffer::Make(UpdateTarget::Content, required, std::move(name), bytes, true, 3);
}
OfferPtr Apk(bool required, std::optional<int64_t> bytes = 100 * 1048576) {
  return UpdateOffer::Make(UpdateTarget::Apk, required, "1.6.0", bytes, true, 60);
}

// An unknown size gives no text, while 0 is a real size. The unit is chosen before rounding, so
// 1048575, one byte short of a MiB, reads "1024 KiB". KiB drops a zero decimal and MiB keeps it:
// "1 KiB" but "1.0 MiB".
TEST(UpdateTextTable, Sizes) {
  struct Case {
    std::optional<int64_t> bytes;
    std::string text;
  };
  for (const auto& c :
       {Case{std::nullopt, ""}, Case{0, "0 B"}, Case{1023, "1023 B"}, Case{-5, "-5 B"}, Case{1024, "1 KiB"},
        Case{1536, "1.5 KiB"}, Case{1048575, "1024 KiB"}, Case{1048576, "1.0 MiB"}, Case{1572864, "1.5 MiB"}})
    EXPECT_EQ(UpdateText::Size(c.bytes), c.text) << c.bytes.value_or(-1);
}

TEST(UpdateTextTable, TitlesMessagesButtons) {
  UpdateText t;
  auto content = Content(false);
  EXPECT_EQ(t.Title(*content->At(UpdateStep::Offer, 0)), "추가 콘텐츠");
  EXPECT_EQ(t.Title(*Apk(true)->At(UpdateStep::Offer, 0)), "필수 업데이트");
  EXPECT_EQ(t.Title(*Apk(false)->At(UpdateStep::Offer, 0)), "업데이트 안내");
  EXPECT_EQ(t.Title(*content->At(UpdateStep::LowSpace, 0)), "저장 공간 확인");
  EXPECT_EQ(t.Message(*content->At(UpdateStep::Offer, 0)),
            "게임 음악  ·  1.5 KiB\n원할 때 받을 수 있는 콘텐츠입니다.");
  // With 500 of 1500 bytes already held, the text names the full size and, separately, the 1000
  // bytes still to come.
  EXPECT_EQ(t.Message(*content->At(UpdateStep::Offer, 500)),
            "게임 음악  ·  1.5 KiB  ·  추가 다운로드 1000 B\n원할 때 받을 수 있는 콘텐츠입니다.");
  auto bare = UpdateOffer::Make(UpdateTarget::Content, true, "", std::nullopt, false);
  EXPECT_EQ(t.Message(*bare->At(UpdateStep::Offer, 0)), "계속하려면 콘텐츠가 필요합니다.")
      << "the body alone";
  EXPECT_EQ(t.Message(*bare->At(UpdateStep::Downloading, 10)), "다운로드 중");
  EXPECT_EQ(t.Message(*content->At(UpdateStep::Downloading, 750)), "다운로드 중  50%\n750 B / 1.5 KiB");
  auto big = Content(true, 10 * 1048576);
  // The second argument is what was held when this transfer began, and it doesn't count towards
  // the speed. Here 2 - 1 = 1 MiB came in 10 seconds, so the 8 MiB left take 80 seconds, rounded
  // up to 2 minutes. Counting both would give 40 seconds.
  EXPECT_EQ(t.Message(*big->Progress(1048576 * 2, 1048576, 10.0)),
            "다운로드 중  20%\n2.0 MiB / 10.0 MiB  ·  약 2분 남음")
      << "8 MiB left at 1 MiB per 10 s";
  EXPECT_EQ(t.Message(*content->At(UpdateStep::LowSpace, 0, 2048)),
            "기기에서 2 KiB의 공간을 더 확보해 주세요.");
  EXPECT_EQ(t.Message(*content->At(UpdateStep::LowSpace, 0)), "기기의 저장 공간을 확인해 주세요.");
  // A known problem code selects its own sentence. The plain Failed step below, without a code,
  // gets the general one for its target.
  EXPECT_EQ(t.Message(*content->Problem(UpdateStep::Failed, {"CONTENT-01", true}, 0)),
            "콘텐츠 검증에 실패했습니다. 이전 콘텐츠를 유지합니다.");
  EXPECT_EQ(t.Message(*content->At(UpdateStep::Failed, 0)),
            "콘텐츠를 적용하지 못했습니다. 저장 공간과 네트워크를 확인해 주세요.");
  EXPECT_EQ(t.Message(*Apk(false)->At(UpdateStep::Failed, 0)),
            "설치에 실패했습니다. 저장 공간과 네트워크를 확인해 주세요.");
  EXPECT_EQ(t.Message(*content->At(UpdateStep::MobileData, 500)),
            "1000 B를 현재 연결로 받을까요?\n데이터 요금이 발생할 수 있습니다.");
  struct ButtonCase {
    UpdateStep step;
    UpdateAction action;
    std::string text;
  };
  // The step decides the label as well as the action: Accept reads differently for an offer and
  // for unknown space.
  for (const auto& c : {ButtonCase{UpdateStep::SpaceUnknown, UpdateAction::Accept, "계속"},
                        ButtonCase{UpdateStep::Offer, UpdateAction::Accept, "받기"},
                        ButtonCase{UpdateStep::WaitingForWifi, UpdateAction::UseData, "데이터로 받기"},
                        ButtonCase{UpdateStep::MobileData, UpdateAction::UseData, "지금 받기"},
                        ButtonCase{UpdateStep::RetryFile, UpdateAction::Retry, "다시 받기"},
                        ButtonCase{UpdateStep::Failed, UpdateAction::Retry, "다시 시도"},
                        ButtonCase{UpdateStep::LowSpace, UpdateAction::Recheck, "다시 확인"},
                        ButtonCase{UpdateStep::Offer, UpdateAction::None, ""}})
    EXPECT_EQ(t.Button(*content->At(c.step, 0), c.action), c.text) << static_cast<int>(c.step);
  EXPECT_EQ(t.Button(*Apk(false)->At(UpdateStep::Offer, 0), UpdateAction::Accept), "업데이트");
  EXPECT_EQ(t.Button(*Apk(false)->At(UpdateStep::InstallPending, 0), UpdateAction::Recheck),
            "설치 결과 확인");
  // None is a valid action with an empty label, whereas a value outside the enumeration throws.
  EXPECT_THROW(t.Button(*content->At(UpdateStep::Offer, 0), static_cast<UpdateAction>(11)),
               ArgumentOutOfRangeError);
}

class ForestViewTest : public ::testing::Test {
 protected:
  // Declared before the view because members are initialised in this order and the view's
  // initialiser uses it.
  std::shared_ptr<HeadlessForestDialog> dialog_ = std::make_shared<HeadlessForestDialog>();
  ForestView view_{dialog_};
};

TEST_F(ForestViewTest, IdsBySteps) {
  struct Case {
    OfferPtr offer;
    UpdateStep step;
    std::string id;
  };
  for (const auto& c :
       {Case{Content(true), UpdateStep::Checking, "P01"}, Case{Content(false), UpdateStep::Offer, "P03"},
        Case{Content(false), UpdateStep::Failed, "P10"}, Case{Content(false), UpdateStep::WifiOnly, "P05"},
        Case{Content(false), UpdateStep::SpaceUnknown, "P08"}, Case{Apk(true), UpdateStep::Offer, "U02"},
        Case{Apk(false), UpdateStep::Offer, "U01"}, Case{Apk(false), UpdateStep::Blocked, "U10"},
        Case{Apk(false), UpdateStep::InstallPending, "U08"}, Case{Apk(false), UpdateStep::MobileData, "U12"}})
    EXPECT_EQ(ForestView::Id(*c.offer->At(c.step, 0)), c.id) << static_cast<int>(c.step);
  try {
    // Content has no screen for this step. The error names the step, so a missing mapping isn't
    // shown under some other id.
    ForestView::Id(*Content(false)->At(UpdateStep::CheckFailed, 0));
    FAIL();
  } catch (const ArgumentError& e) {
    EXPECT_EQ(e.Param(), "Step");
  }
  EXPECT_EQ(ForestView::Size(1572864), "1.5 MiB");
  // Unlike UpdateText, this one stays in MiB for small sizes too, so 0 gives "0.0 MiB"; an unknown
  // size is still empty.
  EXPECT_EQ(ForestView::Size(0), "0.0 MiB");
  EXPECT_EQ(ForestView::Size(std::nullopt), "");
}

TEST_F(ForestViewTest, DownloadScreensOfOneOfferOnlyUpdateProgress) {
  auto offer = Content(true);
  view_.Show(offer->At(UpdateStep::Checking, 0));
  view_.Show(offer->Progress(1000, 0, 0.5));
  // The step and the offer are the same as in the call before, so just the progress is updated.
  // 1499 / 1500 is 99.93%, which would round to 100 but is held at 99 until the transfer is over.
  view_.Show(offer->Progress(1499, 0, 0.5));
  auto c = dialog_->Content();
  EXPECT_EQ(dialog_->Calls(), (std::vector<std::string>{"show", "show", "progress"}));
  EXPECT_EQ(c.meter, 99) << "never 100 while transferring";
  // The first progress screen was 1000 / 1500, or 66.7%, rounded to 67.
  EXPECT_EQ(dialog_->Shown()[1].meter, 67);
  EXPECT_EQ(dialog_->Shown()[1].title, "게임을 준비하고 있어요");
  EXPECT_EQ(dialog_->Shown()[1].message, "게임 음악을 불러오고 있어요.");
  EXPECT_EQ(dialog_->Shown()[1].icon, "pause");
  EXPECT_EQ(dialog_->Shown()[1].notice, "필수 콘텐츠");
  EXPECT_EQ(dialog_->Shown()[0].meter, -1);
  // Another offer, even for the same step, needs a whole new content.
  view_.Show(Content(true)->Progress(10, 0, 0.5));
  EXPECT_EQ(dialog_->Calls().back(), "show");
  view_.Show(offer->At(UpdateStep::Verifying, 1500));
  EXPECT_EQ(dialog_->Content().meter, 100);
  EXPECT_EQ(dialog_->Content().amount, "0.0 MiB / 0.0 MiB");
}

TEST_F(ForestViewTest, EstimatesInSecondsThenMinutes) {
  struct Case {
    int64_t bytes, received;
    double elapsed;
    std::string eta;
  };
  // Rates of 5 and 2 bytes a second keep the estimates exact: 296 / 5, 120 / 2, 122 / 2 seconds.
  for (const auto& c : {Case{306, 10, 2.0, "약 60초 남음"}, Case{240, 120, 60.0, "약 1분 남음"},
                        Case{244, 122, 61.0, "약 2분 남음"}}) {
    // The limit of a minute applies before rounding, and both units round up. 59.2 seconds is
    // under it and reads as 60 seconds; exactly 60 becomes 1 minute, and 61 becomes 2.
    auto offer = Content(false, c.bytes);
    view_.Show(offer->Progress(c.received, 0, c.elapsed));
    EXPECT_EQ(dialog_->Content().eta, c.eta) << c.elapsed;
  }
}

TEST_F(ForestViewTest, ContentTextsAndInfo) {
  struct Case {
    int64_t extra;
    std::string x;
  };
  // The missing space is rounded up to a tenth of a MiB. 1100000 bytes are 1.049 MiB and give 1.1;
  // rounding to the nearest would ask for 1.0, less than is needed.
  for (const auto& c : {Case{1, "0.1"}, Case{1048576, "1.0"}, Case{1100000, "1.1"}}) {
    view_.Show(Content(false)->At(UpdateStep::LowSpace, 0, c.extra));
    EXPECT_EQ(dialog_->Content().message,
              "기기에서 " + c.x + " MiB만 더 비워 주세요.\n받은 파일은 유지돼요.");
  }
  view_.Show(Content(false)->At(UpdateStep::Offer, 0));
  auto c = dialog_->Content();
  EXPECT_EQ(c.title, "고양이 배경이 도착했어요");
  EXPECT_EQ(c.info, "추가 용량 0.0 MiB");
  EXPECT_EQ(c.icon, "get");
  EXPECT_EQ(c.primary, "받기");
  EXPECT_EQ(c.secondary, "나중에");
  EXPECT_EQ(c.meter, -2);
  auto file = UpdateOffer::Make(UpdateTarget::Content, true, "b1.bundle", 2 * 1048576, true, 3);
  // Half of the 2 MiB file is already held, so the message names the remaining 1.0 MiB and not the
  // file's size.
  view_.Show(file->At(UpdateStep::RetryFile, 1048576));
  EXPECT_EQ(dialog_->Content().info, "b1.bundle");
  EXPECT_EQ(dialog_->Content().message, "문제가 생긴 파일 1.0 MiB만 다시 받아요.");
  view_.Show(Content(true)->Problem(UpdateStep::Failed, {"POLICY-01", true}, 0));
  EXPECT_EQ(dialog_->Content().message, "콘텐츠 목록을 확인할 수 없어요. 다시 확인해 주세요.");
  // This code has no sentence of its own in the view, so it falls back to the standard message,
  // unlike POLICY-01 above.
  view_.Show(Content(true)->Problem(UpdateStep::Failed, {"NET-01", true}, 0));
  EXPECT_EQ(dialog_->Content().message, "다운로드가 중단됐습니다. 연결을 확인해 주세요.")
      << "the standard one";
  view_.Show(Content(false)->At(UpdateStep::Applied, 0));
  EXPECT_EQ(dialog_->Content().message, "고양이 배경을 적용했어요.");
  view_.Show(Content(false)->At(UpdateStep::Paused, 0));
  EXPECT_EQ(dialog_->Content().icon, "resume");
}

TEST_F(ForestViewTest, ApkOfferInfo) {
  view_.Show(Apk(false)->At(UpdateStep::Offer, 40 * 1048576));
  EXPECT_EQ(dialog_->Content().info, "탐블렛 1.6.0  ·  100.0 MiB\n남은 용량 60.0 MiB");
  EXPECT_EQ(dialog_->Content().notice, "");
  EXPECT_EQ(dialog_->Content().message, "새 버전을 설치할 수 있습니다.");
  // Once the bytes held equal the full size, the line about the remainder gives way to a mark that
  // the file is downloaded.
  view_.Show(Apk(false)->At(UpdateStep::Offer, 100 * 1048576));
  EXPECT_EQ(dialog_->Content().info, "탐블렛 1.6.0  ·  100.0 MiB  ·  다운로드됨");
  view_.Show(Apk(true, std::nullopt)->At(UpdateStep::Offer, 0));
  EXPECT_EQ(dialog_->Content().info, "탐블렛 1.6.0");
  view_.Show(Apk(false)->At(UpdateStep::CheckFailed, 0));
  EXPECT_EQ(dialog_->Content().title, "설치 파일 확인");
  view_.Show(Apk(true)->At(UpdateStep::CheckFailed, 0));
  EXPECT_EQ(dialog_->Content().title, "업데이트 확인");
  view_.Show(Apk(true)->At(UpdateStep::Verifying, 0));
  EXPECT_EQ(dialog_->Content().meter, -1);
}

TEST_F(ForestViewTest, ReadingAnswersOnlyTheScreenOnDisplay) {
  auto offer = Content(false);
  auto shown = offer->At(UpdateStep::Offer, 0);
  view_.Show(shown);
  dialog_->Press(2);
  // At makes a new object on each call, so this equal screen isn't the one shown. The mismatched
  // read also leaves the press in place, and the next line still receives it.
  EXPECT_EQ(view_.Read(offer->At(UpdateStep::Offer, 0)), UpdateAction::None) << "another screen object";
  EXPECT_EQ(view_.Read(shown), UpdateAction::Later);
  EXPECT_EQ(view_.Read(shown), UpdateAction::None) << "a press is reported once";
  dialog_->Press(1);
  EXPECT_EQ(view_.Read(shown), UpdateAction::Accept);
  EXPECT_EQ(view_.ReadPrompt(), 0) << "a screen, not a prompt, is on display";

  view_.Show(offer->At(UpdateStep::Deferred, 0));
  EXPECT_FALSE(dialog_->Visible()) << "a deferred content pack hides the dialog";
  EXPECT_EQ(dialog_->Calls().back(), "hide");
  EXPECT_EQ(view_.Read(shown), UpdateAction::None);

  view_.Prompt("U12", "연결 확인", "다시 시도할까요?", "다시 시도", "종료");
  EXPECT_EQ(dialog_->Content().meter, -2);
  EXPECT_EQ(dialog_->Content().notice, "");
  dialog_->Press(2);
  EXPECT_EQ(view_.ReadPrompt(), 2);
  // A closed activity raises a cancellation, so a caller polling for an answer can't mistake it
  // for 0, no press yet.
  dialog_->CloseActivity();
  try {
    view_.ReadPrompt();
    FAIL();
  } catch (const engine::OperationCanceledError& e) {
    EXPECT_STREQ(e.what(), "Activity closed");
  }
}

TEST_F(ForestViewTest, DisposedViewRefusesShowAndAnswersNothing) {
  dialog_->SetCanRequestInstall(true);
  EXPECT_TRUE(view_.CanRequestInstall());
  auto s = Content(false)->At(UpdateStep::Offer, 0);
  view_.Show(s);
  // This press is still unread when the view is disposed, and Read then gives None: disposal drops
  // a waiting answer.
  dialog_->Press(1);
  view_.Dispose();
  EXPECT_TRUE(dialog_->Released());
  EXPECT_FALSE(dialog_->Visible());
  EXPECT_EQ(view_.Read(s), UpdateAction::None);
  EXPECT_EQ(view_.ReadPrompt(), 0);
  EXPECT_FALSE(view_.CanRequestInstall());
  try {
    view_.Show(s);
    FAIL();
  } catch (const ObjectDisposedError& e) {
    EXPECT_EQ(e.Object(), "ForestView");
  }
  // Counted after the refused Show. Hide and a second Dispose are quiet no-ops, while Show on a
  // disposed view throws.
  auto calls = dialog_->Calls().size();
  view_.Hide();
  view_.Dispose();
  EXPECT_EQ(dialog_->Calls().size(), calls) << "nothing reaches a released dialog";
}

}  // namespace
}  // namespace tmb::upd
