#include "figures.hpp"

namespace corvina::speech::bench {

const std::vector<std::string> everyday_sentences{
    "Please remember to lock the back door before you leave for the station tomorrow morning.",
    "The museum opens at nine, but the best paintings are upstairs, far from the crowds.",
    "Our garden was full of roses last summer, and the neighbours came by every evening.",
    "She asked her brother to bring some water and a warm coat for the long walk home.",
    "The children played in the park until the rain started and the sky turned dark.",
    "He wrote a short letter to his mother and put it in the mail before lunch.",
    "We bought fresh bread, cheese and apples at the market on the corner of the street.",
    "The train was late again, so the office meeting started twenty minutes after ten.",
    "My sister called last night to say that her new job in the city is going well.",
    "If the weather stays clear this weekend, we will take the boat out on the lake.",
    "The doctor told him to drink more water and to walk for half an hour every day.",
    "They painted the kitchen yellow and moved the old table next to the window.",
    "After dinner we sat outside and talked about the places we wanted to visit.",
    "The shop on the hill sells coffee, newspapers and a few kinds of fresh fruit.",
    "Nobody knew where the key was, so we had to wait for the owner to come back.",
    "The teacher read the story twice, and then the class wrote their own endings.",
};

} // namespace corvina::speech::bench
