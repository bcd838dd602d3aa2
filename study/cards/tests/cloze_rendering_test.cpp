// Blank parsing, card rendering, previews and the text rules of tags and duplicates.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "study/cards/cloze.hpp"
#include "study/cards/duplicates.hpp"
#include "study/cards/presentation.hpp"
#include "study/cards/tags.hpp"

namespace varnel::study::cards {
namespace {

const std::string kHidden = "[\u2026]";

std::string code_of(const CommandError& error) { return error.code; }

TEST(ParseCloze, RefusesBrokenTextWithTheFirstFaultsCode) {
  struct Case {
    std::string text;
    std::string code;
  };
  const Case cases[] = {
      {"   \n\t", "invalid_cloze_text"},
      {"no blanks here", "missing_cloze_blank"},
      {"{{c1::}}", "invalid_cloze_marker"},
      {"{{c1::   }}", "invalid_cloze_marker"},
      {"{{c0::x}}", "invalid_cloze_marker"},
      {"{{c10001::x}}", "invalid_cloze_marker"},
      {"{{c::x}}", "invalid_cloze_marker"},
      {"{{c1a::x}}", "invalid_cloze_marker"},
      {"{{c 1::x}}", "invalid_cloze_marker"},
      {"{{c4294967296::x}}", "invalid_cloze_marker"},
      {"{{c1::x", "invalid_cloze_marker"},
      {"{{c1::a {{c2::b}} c}}", "invalid_cloze_marker"},
      {"a }} b {{c1::x}}", "invalid_cloze_marker"},
      {"{{c1::x}} a {{ b", "invalid_cloze_marker"},
      {"{{c1::x}} a }} b", "invalid_cloze_marker"},
      {std::string(200001, 'a'), "invalid_cloze_text"},
      // The size is counted before trimming.
      {" " + std::string(199991, 'a') + "{{c1::x}}", "invalid_cloze_text"},
  };
  for (const auto& c : cases) {
    auto parsed = parse_cloze(c.text);
    ASSERT_FALSE(parsed) << c.text.substr(0, 40);
    EXPECT_EQ(code_of(parsed.error()), c.code) << c.text.substr(0, 40);
  }
}

TEST(ParseCloze, ReadsSegmentsGroupsAnswersAndStatement) {
  auto parsed = parse_cloze("{{c1::Paris}} is the capital of {{c2::France}}.");
  ASSERT_TRUE(parsed) << parsed.error();
  const std::vector<ClozeSegment> expected = {ClozeBlank{"Paris", 1}, ClozeText{" is the capital of "},
                                              ClozeBlank{"France", 2}, ClozeText{"."}};
  EXPECT_EQ(parsed->segments, expected);
  EXPECT_EQ(parsed->ordinals, (std::vector<std::uint32_t>{1, 2}));
  EXPECT_EQ(parsed->statement_text, "Paris is the capital of France.");

  parsed = parse_cloze("{{c2::a}} and {{c1::b}} and {{c2::c}}");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->ordinals, (std::vector<std::uint32_t>{1, 2}));
  EXPECT_EQ(parsed->answers.at(1), (std::vector<std::string>{"b"}));
  EXPECT_EQ(parsed->answers.at(2), (std::vector<std::string>{"a", "c"}));

  struct Accepted {
    std::string text;
    std::uint32_t group;
    std::string answer;
  };
  for (const auto& c : {Accepted{"{{c1::  x  }}", 1, "x"}, Accepted{"{{c10000::x}}", 10000, "x"},
                        Accepted{"{{c007::x}}", 7, "x"}, Accepted{"{{c1::a::b}}", 1, "a::b"},
                        Accepted{"a {{ b {{c1::x}}", 1, "x"}}) {
    auto one = parse_cloze(c.text);
    ASSERT_TRUE(one) << c.text << ": " << one.error();
    EXPECT_EQ(one->answers.at(c.group), (std::vector<std::string>{c.answer})) << c.text;
  }
  auto braces = parse_cloze("a {{ b {{c1::x}}");
  EXPECT_EQ(std::get<ClozeText>(braces->segments.front()).text, "a {{ b ");
  auto spaced = parse_cloze("  {{c1::x}}  ");
  ASSERT_EQ(spaced->segments.size(), 3u);
  EXPECT_EQ(std::get<ClozeText>(spaced->segments[0]).text, "  ");
  EXPECT_EQ(std::get<ClozeText>(spaced->segments[2]).text, "  ");
  EXPECT_TRUE(parse_cloze(std::string(199991, 'a') + "{{c1::x}}")) << "exactly 200000 characters";
}

ProjectedCardSource cloze_source(std::string text, std::string mode, std::int64_t reviews = 0,
                                 std::optional<std::string> key = std::nullopt) {
  return ProjectedCardSource{"forward", "cloze", "{}", "{}", "", "", std::move(text), std::move(mode), 0, reviews,
                             std::move(key)};
}

TEST(RenderPresentation, OneAtATimeRotatesThroughTheGroupsByReviewCount) {
  const std::string text = "{{c1::Paris}} is in {{c2::France}}";
  struct Case {
    std::int64_t reviews;
    std::string question;
    std::string answer_head;
  };
  for (const auto& c : {Case{0, kHidden + " is in France", "Paris"}, Case{1, "Paris is in " + kHidden, "France"},
                        Case{2, kHidden + " is in France", "Paris"}, Case{-5, kHidden + " is in France", "Paris"}}) {
    auto rendered = render_projected_presentation(cloze_source(text, "one_at_a_time", c.reviews));
    ASSERT_TRUE(rendered) << rendered.error();
    EXPECT_EQ(rendered->question_text, c.question) << c.reviews;
    EXPECT_EQ(rendered->answer_text, c.answer_head + "\n\nComplete statement: Paris is in France") << c.reviews;
    EXPECT_EQ(rendered->label, "Fill in the blank \u00b7 2 alternating blanks");
    EXPECT_EQ(rendered->question_doc, plain_text_document(c.question));
  }
  auto all = render_projected_presentation(cloze_source(text, "all_together", 0, "cloze:2"));
  ASSERT_TRUE(all);
  EXPECT_EQ(all->question_text, kHidden + " is in " + kHidden);
  EXPECT_TRUE(all->answer_text.starts_with("Paris \u00b7 France\n\n"));
  EXPECT_EQ(all->label, "Fill in the blank \u00b7 all blanks");

  auto single = render_projected_presentation(cloze_source("{{c1::a}} x {{c1::b}}", "one_at_a_time"));
  ASSERT_TRUE(single);
  EXPECT_EQ(single->question_text, kHidden + " x " + kHidden);
  EXPECT_TRUE(single->answer_text.starts_with("a \u00b7 b\n\n"));
  EXPECT_EQ(single->label, "Fill in the blank \u00b7 1 alternating blank");
}

TEST(RenderPresentation, KeysAndIdentitiesThatNoLongerFitAreRefused) {
  const std::string text = "{{c1::a}} and {{c3::b}}";
  auto keyed = render_projected_presentation(cloze_source(text, "one_at_a_time", 0, "cloze:3"));
  ASSERT_TRUE(keyed);
  EXPECT_EQ(keyed->question_text, "a and " + kHidden);
  EXPECT_TRUE(render_projected_presentation(cloze_source(text, "one_at_a_time", 0, "cloze:+3")));

  struct Case {
    ProjectedCardSource source;
    std::string code;
    std::string message;
  };
  auto reverse = cloze_source(text, "one_at_a_time");
  reverse.direction = "reverse";
  auto ordinal = cloze_source(text, "one_at_a_time");
  ordinal.template_ordinal = 1;
  auto interactive = cloze_source(text, "one_at_a_time");
  interactive.note_type = "interactive";
  ProjectedCardSource broken_basic{"sideways", "basic", "{not json", "{}", "", "", "", "one_at_a_time", 0, 0, {}};
  ProjectedCardSource odd_direction{"sideways", "basic", "{}", "{}", "", "", "", "one_at_a_time", 0, 0, {}};
  const Case cases[] = {
      {cloze_source(text, "one_at_a_time", 0, "cloze:2"), "invalid_cloze_variant",
       "The selected Fill in the blank presentation no longer exists."},
      {cloze_source(text, "one_at_a_time", 0, "cloze:all"), "invalid_cloze_variant",
       "This Fill in the blank card is not configured to hide every blank together."},
      {cloze_source(text, "sometimes"), "invalid_cloze_mode",
       "Choose one-at-a-time or all-blanks-together Fill in the blank mode."},
      {reverse, "invalid_generated_card", "The Fill in the blank note contains an unsupported active card identity."},
      {ordinal, "invalid_generated_card", "The Fill in the blank note contains an unsupported active card identity."},
      {interactive, "invalid_generated_card",
       "The Fill in the blank note contains an unsupported active card identity."},
      {broken_basic, "serialization_error", "The card content could not be read or saved."},
      {odd_direction, "invalid_generated_card", "A Basic note contains an unsupported generated-card direction."},
  };
  for (const auto& c : cases) {
    auto rendered = render_projected_presentation(c.source);
    ASSERT_FALSE(rendered) << c.message;
    EXPECT_EQ(rendered.error(), CommandError(c.code, c.message));
  }
}

TEST(RenderPresentation, BasicReverseSwapsTheSidesAndVariantsFollowTheMode) {
  ProjectedCardSource basic{"reverse", "basic", R"({"type":"doc","content":[]})", R"({"type":"doc"})", "Q", "A", "",
                            "one_at_a_time", 0, 0, {}};
  auto rendered = render_projected_presentation(basic);
  ASSERT_TRUE(rendered);
  EXPECT_EQ(rendered->label, "Reverse");
  EXPECT_EQ(rendered->question_text, "A");
  EXPECT_EQ(rendered->question_doc, json::Value({{"type", "doc"}}));

  EXPECT_EQ(*projected_presentation_variant("basic", "", "", 3), std::nullopt);
  EXPECT_EQ(*projected_presentation_variant("interactive", "", "", 3), std::nullopt);
  EXPECT_EQ(*projected_presentation_variant("cloze", "broken {{", "all_together", 3), "cloze:all");
  EXPECT_EQ(*projected_presentation_variant("cloze", "{{c2::a}} {{c5::b}}", "one_at_a_time", 3), "cloze:5");
  EXPECT_EQ(projected_presentation_variant("cloze", "no blanks", "one_at_a_time", 0).error().code,
            "missing_cloze_blank");
}

TEST(PlainTextDocument, MakesOneParagraphPerLine) {
  EXPECT_EQ(plain_text_document(""), json::Value::parse(R"({"type":"doc","content":[{"type":"paragraph"}]})"));
  EXPECT_EQ(plain_text_document("a\r\n\nb"),
            json::Value::parse(R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"a"}]},)"
                               R"({"type":"paragraph"},{"type":"paragraph","content":[{"type":"text","text":"b"}]}]})"));
}

json::Value paragraph_doc(const std::string& text) { return plain_text_document(text); }

TEST(PreviewCardDraft, ShowsEveryPresentationTheNoteWouldMake) {
  auto basic = preview_card_draft(BasicCardDraftPreviewInput{true, paragraph_doc("Q"), paragraph_doc("A")});
  ASSERT_TRUE(basic) << basic.error();
  ASSERT_EQ(basic->size(), 2u);
  EXPECT_EQ((*basic)[0].presentation_key, "forward");
  EXPECT_EQ((*basic)[0].card_label, "Basic");
  EXPECT_EQ((*basic)[1].presentation_label, "Reverse");
  EXPECT_EQ((*basic)[1].front_text, "A");

  auto groups = preview_card_draft(ClozeCardDraftPreviewInput{"{{c2::a}} {{c5::b}} {{c7::c}}", ClozeMode::kOneAtATime});
  ASSERT_TRUE(groups) << groups.error();
  ASSERT_EQ(groups->size(), 3u);
  EXPECT_EQ((*groups)[1].presentation_key, "cloze:5");
  EXPECT_EQ((*groups)[1].presentation_label, "Blank group 2");
  EXPECT_EQ((*groups)[1].front_text, "a " + kHidden + " c");
  EXPECT_EQ((*groups)[1].card_label, "Fill in the blank \u00b7 3 alternating blanks");

  auto all = preview_card_draft(ClozeCardDraftPreviewInput{"{{c1::a}} {{c2::b}}", ClozeMode::kAllTogether});
  ASSERT_EQ(all->size(), 1u);
  EXPECT_EQ((*all)[0].presentation_key, "cloze:all");
  EXPECT_EQ((*all)[0].presentation_label, "All blanks");

  EXPECT_FALSE(preview_card_draft(BasicCardDraftPreviewInput{false, paragraph_doc(""), paragraph_doc("A")}));
  EXPECT_EQ(preview_card_draft(ClozeCardDraftPreviewInput{"{{c1::x", ClozeMode::kOneAtATime}).error().code,
            "invalid_cloze_marker");
}

TEST(DuplicateText, NormalisesWhiteSpaceAndCaseAndHashesThePair) {
  EXPECT_EQ(duplicate_hash("abc", "def"), "664f33a4e679a143");
  EXPECT_EQ(duplicate_hash("", ""), "af64724c8602eb6e");

  const auto messy = normalized_pair("  What  is\nDNA? ", "Deoxyribonucleic\tacid");
  EXPECT_EQ(messy, normalized_pair("what is dna?", "deoxyribonucleic acid"));
  EXPECT_EQ(normalize_text("a\u00a0b\u3000c"), "a b c");
  EXPECT_EQ(normalize_text("a\u200bb"), "a\u200bb") << "a zero-width space is not white space";
  EXPECT_NE(normalize_text("STRASSE"), normalize_text("stra\u00dfe"));
  EXPECT_EQ(normalize_text("\u00c9T\u00c9"), "\u00e9t\u00e9");
  EXPECT_EQ(normalize_text("\u039f\u0394\u039f\u03a3"), "\u03bf\u03b4\u03bf\u03c2") << "final sigma";
  EXPECT_EQ(normalize_text("\u0130"), "i\u0307") << "the full mapping may lengthen a text";

  EXPECT_FALSE(duplicate_checkable(" \t", "a"));
  EXPECT_TRUE(duplicate_checkable(" x", "a"));
}

TEST(ValidateTags, CollapsesLowerCasesAndDropsRepeats) {
  auto tags = validate_tags({" Cell  Biology ", "cell biology", "CELL BIOLOGY", "a\tb"});
  ASSERT_TRUE(tags) << tags.error();
  EXPECT_EQ(*tags, (std::vector<ValidatedTag>{{"Cell Biology", "cell biology"}, {"a b", "a b"}}));

  EXPECT_TRUE(validate_tags(std::vector<std::string>(32, "x")));
  EXPECT_EQ(validate_tags(std::vector<std::string>(33, "x")).error(),
            CommandError("too_many_tags", "A card can have at most 32 tags."));

  std::string greek_64;
  for (int i = 0; i < 64; ++i) greek_64 += "\u03b1";
  EXPECT_TRUE(validate_tags({std::string(64, 'a')}));
  EXPECT_TRUE(validate_tags({greek_64}));
  const CommandError invalid("invalid_tag", "Each tag must contain 1 to 64 visible characters.");
  for (const std::string bad : {std::string("   "), std::string(65, 'a'), std::string("a\x07" "b"),
                                // 64 characters whose lower-case form has 65.
                                std::string(63, 'a') + "\u0130"}) {
    auto refused = validate_tags({"ok", bad});
    ASSERT_FALSE(refused) << bad;
    EXPECT_EQ(refused.error(), invalid);
  }
  EXPECT_TRUE(split_tags("").empty());
  EXPECT_EQ(split_tags("a\x1f\x1f" "b"), (std::vector<std::string>{"a", "b"}));
}

TEST(CardDuplicateIdentity, TellsCardsApartByTheirMediaInDocumentOrder) {
  const std::string image = std::string(32, 'a');
  const auto doc_with = [](const std::string& node) {
    return R"({"type":"doc","content":[{"type":"paragraph","content":[)" + node + "]}]}";
  };
  const std::string plain = doc_with(R"({"type":"text","text":"x"})");
  const std::string with_image = doc_with(R"({"type":"image","attrs":{"assetId":")" + image + R"("}})");
  const std::string twice = doc_with(R"({"type":"image","attrs":{"assetId":")" + image +
                                     R"("}},{"type":"image","attrs":{"assetId":")" + image + R"("}})");
  const auto identity = [](const std::string& q, const std::string& a, const std::string& qt = "Capital?") {
    auto built = from_serialized_documents(q, a, qt, "Paris");
    EXPECT_TRUE(built) << built.error();
    return *built;
  };
  EXPECT_NE(identity(plain, plain), identity(plain, with_image));
  EXPECT_EQ(identity(plain, plain), identity(plain, plain, "  CAPITAL? "));
  EXPECT_NE(identity(with_image, plain), identity(plain, with_image));
  EXPECT_NE(identity(twice, plain), identity(with_image, plain));

  // An audio node deep inside a table counts; an image object inside attributes does not.
  const std::string nested = R"({"type":"doc","content":[{"type":"table","content":[{"type":"tableCell","content":[)"
                             R"({"type":"bulletList","content":[{"type":"listItem","content":[{"type":"audio",)"
                             R"("attrs":{"assetId":")" + image + R"("}}]}]}]}]}],"attrs":{"x":{"type":"image"}}})";
  auto nodes = managed_nodes(json::Value::parse(nested));
  ASSERT_TRUE(nodes) << nodes.error();
  EXPECT_EQ(*nodes, (std::vector<ManagedNodeIdentity>{{image, ManagedNodeKind::kAudio}}));

  EXPECT_EQ(managed_nodes(json::Value::parse(R"({"type":"image","attrs":{}})")).error(),
            CommandError("invalid_card_document", "A managed card asset is missing its identity."));
  EXPECT_EQ(managed_nodes(json::Value::parse(R"({"type":"video","attrs":{"assetId":"short"}})")).error().code,
            "invalid_identifier");
  EXPECT_EQ(from_serialized_documents("{", "{}", "", "").error().code, "serialization_error");
}

}  // namespace
}  // namespace varnel::study::cards
