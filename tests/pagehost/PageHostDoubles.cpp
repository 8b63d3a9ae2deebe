/*
 * Test fakes for the page host's seams, all reporting into the frame factory. Each plug registers
 * itself in the factory's livePlugs by socket and logs its creation, adds, removes, show/hide
 * changes and destruction into the factory's shared log. Children are named through the factory:
 * pages it made keep "pageN", while other children get "barN" or "startN" on their first add.
 * Pages register in livePages for their lifetime, and LogOf filters the shared log by prefix.
 */
#include "pagehost/PageHostDoubles.h"

#include <algorithm>
#include <stdexcept>

using namespace pagehost;

TFakePlug::TFakePlug(TFakeFrameFactory& factory, uint32_t socket) : factory_(factory), socket_(socket) {
  factory_.livePlugs[socket_] = this;
  factory_.log.push_back("plug" + std::to_string(socket_) + " Created");
}

// The child count goes into the log line so tests can check that the frames were removed before
// their plug.
TFakePlug::~TFakePlug() {
  // A plug never outlives the frames it holds: they take themselves out first.
  factory_.log.push_back("plug" + std::to_string(socket_) + " Destroyed with " +
                         std::to_string(children_.size()) + " children");
  factory_.livePlugs.erase(socket_);
}

// A newly added child starts hidden. The height and position are logged only when they are zero or
// more, e.g. "plug101 Add bar1 height 24 at 0".
void TFakePlug::Add(web::NativeWidget child, int height, int position) {
  children_[child] = false;
  heights_[child] = height;
  std::string line = "plug" + std::to_string(socket_) + " Add " + factory_.NameForAdded(child, height, position);
  if (height >= 0) line += " height " + std::to_string(height);
  if (position >= 0) line += " at " + std::to_string(position);
  factory_.log.push_back(line);
}

// Returns -1 for a child that was never added or has been removed.
int TFakePlug::HeightOf(web::NativeWidget child) const {
  auto it = heights_.find(child);
  return it == heights_.end() ? -1 : it->second;
}

void TFakePlug::Remove(web::NativeWidget child) {
  children_.erase(child);
  heights_.erase(child);
  factory_.log.push_back("plug" + std::to_string(socket_) + " Remove " + factory_.NameOf(child));
  // Frees a bar's name, so a later child at the same address gets a fresh bar name.
  factory_.Forget(child);
}

void TFakePlug::SetVisible(web::NativeWidget child, bool visible) {
  auto it = children_.find(child);
  if (it == children_.end()) return;
  // Unknown children are ignored, and a line is logged only on an actual change, so a repeated
  // Show adds nothing.
  if (it->second != visible)
    factory_.log.push_back("plug" + std::to_string(socket_) + (visible ? " Show " : " Hide ") +
                           factory_.NameOf(child));
  it->second = visible;
}

bool TFakePlug::IsVisible(web::NativeWidget child) const {
  auto it = children_.find(child);
  return it != children_.end() && it->second;
}

// Searches only the most recent popup and returns the first item with that caption.
const TMenuItem* TFakeDesktop::Item(const std::string& caption) const {
  if (popups.empty()) return nullptr;
  for (const TMenuItem& item : popups.back().items)
    if (item.Caption == caption) return &item;
  return nullptr;
}

std::unique_ptr<IPagePlug> TFakeFrameFactory::CreatePlug(uint32_t brHandle) {
  // As the real plug: 0 names no window.
  if (brHandle == 0 || refuseAll) return nullptr;
  return std::make_unique<TFakePlug>(*this, brHandle);
}

namespace {

// Pages and sheets tell the factory when they go, so tests see which are alive.
class TTrackedPage : public TFakePage {
 public:
  TTrackedPage(TFakeFrameFactory& f, std::string name) : TFakePage(f.log, std::move(name)), f_(f) {
    f_.livePages.push_back(this);
  }
  // Erase-remove takes out every entry equal to this page.
  ~TTrackedPage() override {
    f_.livePages.erase(std::remove(f_.livePages.begin(), f_.livePages.end(), this), f_.livePages.end());
  }

 private:
  TFakeFrameFactory& f_;
};

}  // namespace

std::unique_ptr<IPageView> TFakeFrameFactory::CreatePage() {
  // Throws before the counter advances, so a failed attempt uses up no page number.
  if (throwOnPage) throw std::runtime_error("no page control");
  std::string name = "page" + std::to_string(++pages_);
  auto page = std::make_unique<TTrackedPage>(*this, name);
  // Widget() returns the page itself, so the name is keyed by the page's address.
  names_[page->Widget()] = name;
  log.push_back(name + " Created");
  return page;
}

std::string TFakeFrameFactory::NameOf(web::NativeWidget child) const {
  auto it = names_.find(child);
  return it == names_.end() ? "?" : it->second;
}

void TFakeFrameFactory::Forget(web::NativeWidget child) {
  // A bar goes with its frame; a new one at the same address is another bar.
  auto it = names_.find(child);
  // The rfind at position 0 is a prefix test. Only names beginning with "bar" are erased, so page
  // and start names stay.
  if (it != names_.end() && it->second.rfind("bar", 0) == 0) names_.erase(it);
}

// A name already known is kept. Otherwise, a child added with height ≥ 0 at position 0 becomes
// "bar1", "bar2", …, and any other child becomes "start1", "start2", ….
std::string TFakeFrameFactory::NameForAdded(web::NativeWidget child, int height, int position) {
  auto it = names_.find(child);
  if (it != names_.end()) return it->second;
  // A strip of fixed height on top of the plug is a URL frame's find bar.
  if (height >= 0 && position == 0) return names_[child] = "bar" + std::to_string(++bars_);
  return names_[child] = "start" + std::to_string(++sheets_);
}

std::vector<std::string> TFakeFrameFactory::LogOf(const std::string& prefix) const {
  std::vector<std::string> out;
  for (const std::string& line : log)
    if (line.rfind(prefix, 0) == 0) out.push_back(line);
  return out;
}
