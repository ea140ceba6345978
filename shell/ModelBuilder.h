#pragma once
// The drill's 3D model made off the windows' thread: the solid takes
// seconds, and the window stays usable meanwhile. Only the newest request
// counts: one asked for while a build runs waits for it, and replaces any
// other that was waiting.

#include "app/DrillModel.h"
#include "records/DrillRecords.h"

#include <QImage>
#include <QObject>
#include <QThread>
#include <QSize>

#include <memory>
#include <optional>

namespace virdal {

// Lets the drill's models of the windows be written as STEP (the windows
// link the STEP writer). Called by every user of the models.
void UseStepWriter();

struct ModelBuilt {
  DrillModel model;
  QImage picture;  // the shaded views, when the builder was asked for them
};

class ModelBuilder : public QObject {
  Q_OBJECT
 public:
  // `pictureSize`: the size of the picture made with each model (empty:
  // none).
  explicit ModelBuilder(QObject* parent = nullptr, QSize pictureSize = {});
  ~ModelBuilder() override;

  void request(const DrillForDrawing& drill);
  // Drops what is waiting and the result of what runs.
  void cancel();
  bool busy() const { return running_; }

 signals:
  // On the windows' thread, for the newest request only.
  void built(std::shared_ptr<const ModelBuilt> result);

 private:
  void start(const DrillForDrawing& drill);

  QSize pictureSize_;
  bool running_ = false;
  QThread* thread_ = nullptr;  // the build under way
  unsigned generation_ = 0;  // of the newest request
  std::optional<DrillForDrawing> waiting_;
};

}  // namespace virdal
