-- Run by the game after a question's feedback: the answers close.
CloseQuestion()
