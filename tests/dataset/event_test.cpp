// A dataset's events heard by the owner's handler and by several listeners
// at once (a window and a wizard watching the same table).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/dataset/memory_data.h"

using namespace ledra;

namespace {

struct DataSetEvents : ::testing::Test {
    void SetUp() override {
        m.addField("CODIGO", data::FieldKind::Text, 4);
        m.open();
        for (const char* c : {"0001", "0002", "0003"}) {
            m.append();
            m.fieldByName("CODIGO") = c;
            m.post();
        }
        m.first();
    }
    // Records who heard the event and on which record.
    data::Event::Handler anota(const std::string& quien) {
        return [this, quien](data::DataSet& ds) {
            log.push_back(quien + ":" + ds.fieldByName("CODIGO").asString());
        };
    }
    data::MemoryData m{"tEmpresas"};
    std::vector<std::string> log;
};

TEST_F(DataSetEvents, TheHandlerAndEveryListenerHearInOrderAndAssigningReplacesOnlyTheHandler) {
    m.afterScroll = anota("ventana");
    auto asistente = m.afterScroll.listen(anota("asistente"));
    auto rejilla = m.afterScroll.listen(anota("rejilla"));
    m.next();
    EXPECT_EQ(log, (std::vector<std::string>{"ventana:0002", "asistente:0002", "rejilla:0002"}));

    // A window setting its handler later does not silence the others.
    log.clear();
    m.afterScroll = anota("otra");
    m.next();
    EXPECT_EQ(log, (std::vector<std::string>{"otra:0003", "asistente:0003", "rejilla:0003"}));
    log.clear();
    m.afterScroll = nullptr;
    EXPECT_FALSE(m.afterScroll);
    m.first();
    EXPECT_EQ(log, (std::vector<std::string>{"asistente:0001", "rejilla:0001"}));
}

TEST_F(DataSetEvents, AListenerGoesWithItsSubscriptionAlsoWhileTheEventRuns) {
    std::optional<data::Subscription> asistente = m.afterScroll.listen(anota("asistente"));
    data::Subscription rejilla;
    // The first listener removes the second during the run: it is not called.
    auto primero = m.afterScroll.listen([&](data::DataSet&) { rejilla.disconnect(); });
    rejilla = m.afterScroll.listen(anota("rejilla"));
    EXPECT_EQ(m.afterScroll.listenerCount(), 3u);
    EXPECT_TRUE(rejilla.connected());
    m.next();
    EXPECT_EQ(log, (std::vector<std::string>{"asistente:0002"}));
    EXPECT_FALSE(rejilla.connected());

    log.clear();
    asistente.reset();
    m.next();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(m.afterScroll.listenerCount(), 1u);

    // A subscription that outlives its dataset disconnects harmlessly.
    data::Subscription tardia;
    {
        data::MemoryData breve("breve");
        tardia = breve.afterOpen.listen([](data::DataSet&) {});
        EXPECT_TRUE(tardia.connected());
    }
    EXPECT_FALSE(tardia.connected());
    tardia.disconnect();
}

TEST_F(DataSetEvents, AMutedEventTellsNobodyAndAFailingListenerReachesTheCaller) {
    m.afterScroll = anota("ventana");
    auto asistente = m.afterScroll.listen(anota("asistente"));
    {
        data::Event::Mute silencio(m.afterScroll);
        m.last();
        m.first();
    }
    EXPECT_TRUE(log.empty());
    m.next();
    EXPECT_EQ(log.size(), 2u);

    auto falla = m.beforePost.listen([](data::DataSet&) { throw std::runtime_error("rechazado"); });
    m.edit();
    m.fieldByName("CODIGO") = "0009";
    EXPECT_THROW(m.post(), std::runtime_error);
    EXPECT_TRUE(m.editing());  // the post did not happen
    m.cancel();
    EXPECT_EQ(m.fieldByName("CODIGO").asString(), "0002");
}

}  // namespace
