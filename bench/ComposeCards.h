// The cards the compose benchmarks put in the panel: four identical cards in bag cells 10 to
// 13, their template and the preview they compose into (table 10).
#pragma once

#include "StandinHost.h"

namespace gearloom {
namespace bench {

constexpr int kComposeCard = 3100510;
constexpr int kComposePreview = 3100520;

inline void AddFourComposeCards(standin::Host& host) {
  host.tessen.AddTemplate(
      standin::TemplateBuilder(kComposeCard, kKindCard).Level(5).Int(584, 310052).Name("Wolf"));
  host.tessen.AddTemplate(standin::TemplateBuilder(kComposePreview, kKindCard).Level(6));
  host.cadrix.Table(10).Add(standin::KeyedRow(kComposePreview, 8));
  standin::StateBuilder state;
  state.CardAttributes({0x00280103, 0x000F0209});
  for (int c = 0; c < 4; ++c) host.tessen.AddItem(kContainerBag, 10 + c, kComposeCard, state);
}

}  // namespace bench
}  // namespace gearloom
