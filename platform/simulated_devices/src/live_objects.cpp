/*
 * Counts the living objects of each class by name, so that leaks can be found. A LiveObject member
 * adds one when it is built and takes one away when it is destroyed.
 */
#include "q17_sim/live_objects.h"

#include <mutex>

namespace q17sim {
namespace {

struct Counts {
  std::mutex mutex;
  std::map<std::string, int> by_class;
};

Counts& State() {
  static Counts* counts = new Counts;  // never destroyed: objects may die after main returns
  return *counts;
}

void Change(const char* class_name, int delta) {
  Counts& counts = State();
  std::lock_guard<std::mutex> lock(counts.mutex);
  counts.by_class[class_name] += delta;
}

}  // namespace

// The name is read again in the destructor, so its text must outlive the object, as a string
// literal does.
LiveObject::LiveObject(const char* class_name) : class_name_(class_name) { Change(class_name_, 1); }
LiveObject::~LiveObject() { Change(class_name_, -1); }

std::map<std::string, int> LiveObjectCounts() {
  Counts& counts = State();
  std::lock_guard<std::mutex> lock(counts.mutex);
  // A class whose objects have all gone stays in the map with a count of zero.
  return counts.by_class;
}

int LiveObjectCount(const std::string& class_name) {
  Counts& counts = State();
  std::lock_guard<std::mutex> lock(counts.mutex);
  auto it = counts.by_class.find(class_name);
  return it == counts.by_class.end() ? 0 : it->second;
}

int TotalLiveObjects() {
  int total = 0;
  for (const auto& entry : LiveObjectCounts()) total += entry.second;
  return total;
}

}  // namespace q17sim
