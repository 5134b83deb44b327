// Live-object counts per class of the stand-in and of the simulated devices, so that tests can
// check that every scenario released what it created.
#pragma once

#include <map>
#include <string>

namespace q17sim {

// A member of each counted class: counts up on construction, down on destruction.
class LiveObject {
 public:
  explicit LiveObject(const char* class_name);
  ~LiveObject();
  LiveObject(const LiveObject&) = delete;
  LiveObject& operator=(const LiveObject&) = delete;

 private:
  const char* class_name_;
};

// Class name -> objects alive now (classes that never had an object are absent).
std::map<std::string, int> LiveObjectCounts();
int LiveObjectCount(const std::string& class_name);
// Sum over all classes.
int TotalLiveObjects();

}  // namespace q17sim
