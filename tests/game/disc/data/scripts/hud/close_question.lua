-- The answers close after a question's feedback.
Record("close_question")
